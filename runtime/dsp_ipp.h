// Binding of the maker's signal-processing library "Ostrakit.dll" (module
// DSP_IPP) and of its vector-renderer factory (module DIBmp_AGG).
//
// At load the library is found through the shared-library folders (under its
// 64-bit file name) and every entry point of the binding table is looked up by
// name, then under the name with the prefix "legacy90"; each one found in
// neither way is reported on the debugger output as
// "IPP function not found: <name>" and its pointer stays null.
//
// The entry points fall in two sets. The called ones (OSTRAKIT_ENTRY_POINTS,
// 57 functions: the lists, the audio render and the DIB kernels call them
// without testing the pointer) have their published signatures; a missing one
// fails DSP_IPP_Init and so the load of the plug-in. The others are bound as
// untyped addresses for completeness; a missing one is only reported.
//
// Threads: binding runs once on the loading thread before any caller exists;
// afterwards the pointers are only read, from any thread (the audio render
// calls ippsMove_8u, ippsZero_32s and ippsConvert_16s32f on the host's audio
// thread).
#pragma once

#include "ostrakit/ostrakit_api.h"
#include "win/types.h"

// The entry points bound and never called: library services, one-dimensional
// signal functions, two-dimensional pixel functions.
// clang-format off
#define DSP_IPP_UNCALLED_ENTRY_POINTS(X) \
  X(ippMalloc) X(ippFree) X(ippSetNumThreads) X(ippGetNumThreads) X(ippGetLibVersion) \
  X(ippsInterleave_16s) X(ippsInterleave_32f) X(ippsDeinterleave_16s) X(ippsDeinterleave_32f) \
  X(ippsLog10_32f_A11) X(ippsLog10_32f_A21) X(ippsLog10_32f_A24) X(ippsLog10_64f_A50) X(ippsLog10_64f_A53) \
  X(ippsCopy_8u) X(ippsCopy_16s) X(ippsCopy_64f) X(ippsCopy_64s) X(ippsMove_16s) X(ippsMove_32f) \
  X(ippsMove_64f) X(ippsMove_32s) X(ippsMove_64s) X(ippsZero_16s) X(ippsZero_32f) X(ippsZero_64f) \
  X(ippsZero_64s) X(ippsSet_8u) X(ippsSet_16s) X(ippsSet_16sc) X(ippsSet_32sc) X(ippsSet_32f) \
  X(ippsSet_32fc) X(ippsSet_64sc) X(ippsSet_64f) X(ippsSet_64fc) X(ippsConvert_32s64f) \
  X(ippsConvert_32s32f) X(ippsConvert_32f8u_Sfs) X(ippsConvert_32f16s_Sfs) X(ippsConvert_64f32s_Sfs) \
  X(ippsConvert_32f64f) X(ippsConvert_64f32f) X(ippsConvert_16s32f_Sfs) X(ippsConvert_16s64f_Sfs) \
  X(ippsConvert_32s32f_Sfs) X(ippsConvert_32s64f_Sfs) X(ippsConvert_32s16s_Sfs) X(ippsConvert_16s32s) \
  X(ippsConvert_24s32s) X(ippsConvert_32s24s_Sfs) X(ippsConvert_24s32f) X(ippsConvert_32f24s_Sfs) \
  X(ippsSwapBytes_16u_I) X(ippsSwapBytes_24u_I) X(ippsSwapBytes_32u_I) X(ippsSwapBytes_16u) \
  X(ippsSwapBytes_24u) X(ippsSwapBytes_32u) X(ippsAdd_32f) X(ippsAdd_32f_I) X(ippsAddC_32fc) X(ippsSub_32f) \
  X(ippsMul_32fc_I) X(ippsMul_32fc) X(ippsMul_32f32fc_I) X(ippsMul_32f32fc) X(ippsAdd_64f_I) \
  X(ippsAdd_64fc_I) X(ippsAdd_64f) X(ippsAdd_64fc) X(ippsAddC_64f) X(ippsAddC_64f_I) X(ippsSub_64f) \
  X(ippsSub_64f_I) X(ippsMul_64f) X(ippsMul_64fc) X(ippsMul_64f_I) X(ippsMul_64fc_I) X(ippsMulC_64f_I) \
  X(ippsMulC_64fc_I) X(ippsMulC_64f) X(ippsMulC_64fc) X(ippsDiv_32f_A11) X(ippsDiv_32f_A21) \
  X(ippsDiv_32f_A24) X(ippsDiv_64f_A53) X(ippsPow_32f_A11) X(ippsPow_32f_A21) X(ippsPow_32f_A24) \
  X(ippsPowx_32f_A11) X(ippsPowx_32f_A21) X(ippsPowx_32f_A24) X(ippsPowx_64f_A53) X(ippsExp_32f_I) \
  X(ippsExp_32f_A21) X(ippsExp_32f_A24) X(ippsExp_32f64f) X(ippsExp_64f_A50) X(ippsExp_64f_A53) \
  X(ippsExpm1_32f_A11) X(ippsExpm1_32f_A21) X(ippsExpm1_32f_A24) X(ippsLn_32f_I) X(ippsLn_32f_A11) \
  X(ippsLn_32f_A21) X(ippsLn_32f_A24) X(ippsLn_64f32f) X(ippsLn_64f_A50) X(ippsLn_64f_A53) \
  X(ippsCos_32f_A11) X(ippsCos_32f_A21) X(ippsCos_32f_A24) X(ippsCos_64f_A26) X(ippsCos_64f_A50) \
  X(ippsCos_64f_A53) X(ippsSin_32f_A11) X(ippsSin_32f_A21) X(ippsSin_32f_A24) X(ippsSin_64f_A26) \
  X(ippsSin_64f_A50) X(ippsSin_64f_A53) X(ippsSinCos_32f_A11) X(ippsSinCos_32f_A21) X(ippsSinCos_32f_A24) \
  X(ippsSinCos_64f_A26) X(ippsSinCos_64f_A50) X(ippsSinCos_64f_A53) X(ippsSqr_64f_I) X(ippsSqr_64f) \
  X(ippsAddProduct_32f) X(ippsAddProduct_64f) X(ippsAddProduct_32fc) X(ippsAddProduct_64fc) \
  X(ippsAddProductC_32f) X(ippsPhase_32fc) X(ippsPhase_64fc) X(ippsMagnitude_32fc) X(ippsMagnitude_64fc) \
  X(ippsPowerSpectr_32fc) X(ippsPowerSpectr_64fc) X(ippsMax_32f) X(ippsMax_64f) X(ippsMax_16s) \
  X(ippsMax_32s) X(ippsMin_32f) X(ippsMin_64f) X(ippsMin_16s) X(ippsMin_32s) X(ippsMinMax_64f) \
  X(ippsMinMax_32f) X(ippsMinMax_32s) X(ippsMinMax_32u) X(ippsMinMax_16s) X(ippsMinMax_16u) \
  X(ippsMinMax_8u) X(ippsMaxAbs_16s) X(ippsMaxAbs_32s) X(ippsMinAbs_16s) X(ippsMinAbs_32s) X(ippsSum_32f) \
  X(ippsSum_64f) X(ippsAbs_32f) X(ippsAbs_64f) X(ippsAbs_32f_I) X(ippsAbs_64f_I) X(ippsMulPack_32f_I) \
  X(ippsMulPack_64f_I) X(ippsMulPack_32f) X(ippsMulPack_64f) X(ippsSqrt_32f_I) X(ippsSqrt_64f_I) \
  X(ippsSqrt_32f) X(ippsSqrt_64f) X(ippsSqrt_32f_A24) X(ippsSqrt_64f_A50) X(ippsSqrt_64f_A53) \
  X(ippsCbrt_32f_A11) X(ippsCbrt_32f_A21) X(ippsCbrt_32f_A24) X(ippsReal_64fc) X(ippsReal_32fc) \
  X(ippsImag_64fc) X(ippsImag_32fc) X(ippsCplxToReal_64fc) X(ippsCplxToReal_32fc) X(ippsCplxToReal_16sc) \
  X(ippsRealToCplx_64f) X(ippsRealToCplx_32f) X(ippsRealToCplx_16s) X(ippsFFTInit_R_32f) \
  X(ippsFFTInit_R_64f) X(ippsFFTFwd_RToPerm_32f) X(ippsFFTFwd_RToPack_32f) X(ippsFFTFwd_RToCCS_32f) \
  X(ippsFFTInv_PermToR_32f) X(ippsFFTInv_PackToR_32f) X(ippsFFTInv_CCSToR_32f) X(ippsFFTFwd_RToPerm_32f_I) \
  X(ippsFFTFwd_RToPack_32f_I) X(ippsFFTFwd_RToCCS_32f_I) X(ippsFFTInv_PermToR_32f_I) \
  X(ippsFFTInv_PackToR_32f_I) X(ippsFFTInv_CCSToR_32f_I) X(ippsFFTFwd_RToPerm_64f) \
  X(ippsFFTFwd_RToPack_64f) X(ippsFFTFwd_RToCCS_64f) X(ippsFFTInv_PermToR_64f) X(ippsFFTInv_PackToR_64f) \
  X(ippsFFTInv_CCSToR_64f) X(ippsFFTFwd_RToPerm_64f_I) X(ippsFFTFwd_RToPack_64f_I) \
  X(ippsFFTFwd_RToCCS_64f_I) X(ippsFFTInv_PermToR_64f_I) X(ippsFFTInv_PackToR_64f_I) \
  X(ippsFFTInv_CCSToR_64f_I) X(ippsFFTGetSize_R_32f) X(ippsFFTGetSize_R_64f) X(ippsConj_64fc_I) \
  X(ippsConj_32fc_I) X(ippsConj_64fc) X(ippsConj_32fc) X(ippsConjFlip_64fc) X(ippsConjFlip_32fc) \
  X(ippsConjCcs_64fc_I) X(ippsConjCcs_32fc_I) X(ippsConjCcs_64fc) X(ippsConjCcs_32fc) \
  X(ippsConjPack_64fc_I) X(ippsConjPack_32fc_I) X(ippsConjPack_64fc) X(ippsConjPack_32fc) \
  X(ippsConjPerm_64fc_I) X(ippsConjPerm_32fc_I) X(ippsConjPerm_64fc) X(ippsConjPerm_32fc) \
  X(ippsTone_Direct_32f) X(ippsTone_Direct_32fc) X(ippsTone_Direct_64f) X(ippsConv_32f) X(ippsConv_64f) \
  X(ippsRandUniform_Direct_32f) X(ippsRandUniform_Direct_64f) X(ippsRandGauss_Direct_32f) \
  X(ippsRandGauss_Direct_64f) X(ippsVectorSlope_32s) X(ippsVectorSlope_64f) X(ippsThreshold_LT_32f) \
  X(ippsThreshold_LT_64f_I) X(ippsThreshold_LT_32s) X(ippsThreshold_LT_32s_I) X(ippsThreshold_LTAbs_32f) \
  X(ippsThreshold_LTAbs_32f_I) X(ippsThreshold_LTVal_32f_I) X(ippsThreshold_LTVal_64f_I) \
  X(ippsThreshold_LTVal_32f) X(ippsThreshold_LTVal_64f) X(ippsThreshold_GT_32s) X(ippsThreshold_GT_64f_I) \
  X(ippsThreshold_GTAbs_32f) X(ippsThreshold_GTAbs_32f_I) X(ippsThreshold_GTVal_32f_I) \
  X(ippsThreshold_GTVal_32f) X(ippsThreshold_LTValGTVal_32f) X(ippsThreshold_LTValGTVal_32f_I) \
  X(ippsThreshold_LTValGTVal_32s) X(ippsThreshold_LTValGTVal_32s_I) X(ippsArctan_32f_I) X(ippsAtan_32f_A21) \
  X(ippsAtan_32f_A24) X(ippsAtan_64f_A53) X(ippsAtan2_32f_A11) X(ippsAtan2_32f_A21) X(ippsAtan2_32f_A24) \
  X(ippsAtan2_64f_A53) X(ippsTanh_32f_A11) X(ippsTanh_32f_A21) X(ippsTanh_32f_A24) X(ippsFlip_32f) \
  X(ippsFlip_32f_I) X(ippsFlip_32fc_I) X(ippsFIRInitAlloc_32f) X(ippsFIRMRInitAlloc_32f) \
  X(ippsFIRInitAlloc64f_32f) X(ippsFIRMRInitAlloc64f_32f) X(ippsFIRFree_32f) X(ippsFIRFree64f_32f) \
  X(ippsFIR_32f) X(ippsFIR64f_32f) X(ippsFIR_32f_I) X(ippsFIR64f_32f_I) X(ippsFIRSetDlyLine_32f) \
  X(ippsFIRSetDlyLine64f_32f) X(ippsFIRSetTaps_32f) X(ippsFIRSetTaps64f_32f) X(ippsFIRGenLowpass_64f) \
  X(ippsFIRGenHighpass_64f) X(ippsFIRGenBandpass_64f) X(ippsFIRGenBandstop_64f) X(ippsSubCRev_64f_I) \
  X(ippsDivCRev_32f_I) X(ippsXorC_32u_I) X(ippsAndC_32u_I) X(ippsIIR64f_32f_I) X(ippsIIRInit64f_BiQuad_32f) \
  X(ippsIIRGetStateSize64f_BiQuad_32f) X(ippsWinKaiser_32f_I) X(ippsWinKaiser_64f_I) \
  X(ippsFilterMedian_32f_I) X(ippsAutoCorr_NormA_32f) X(ippsFlip_16u_I) X(ippsFlip_64f_I) \
  X(ippsCrossCorr_32f) X(ippsInv_32f_A21) X(ippsInv_32f_A24) X(ippsTrunc_32f) X(ippsTrunc_64f) \
  X(ippsRound_32f) X(ippsRound_64f) \
  X(ippiRGBToGray_8u_AC4C1R) X(ippiColorToGray_8u_C3C1R) X(ippiColorToGray_8u_AC4C1R) X(ippiSet_8u_C4R) \
  X(ippiCopy_8u_P3C3R) X(ippiAlphaPremul_8u_AC4R) X(ippiAlphaComp_8u_AC4R) X(ippiAlphaCompC_8u_AC4R) \
  X(ippiFilterBox_8u_C1IR) X(ippiFilterBox_8u_C4R) X(ippiFilterBox_8u_C3R) \
  X(ippiFilterBoxBorderGetBufferSize) X(ippiFilterBoxBorder_8u_C1R) X(ippiFilterBoxBorder_8u_C3R) \
  X(ippiFilterBoxBorder_8u_C4R) X(ippiFilter_8u_C4R) X(ippiFilterGauss_8u_C4R) \
  X(ippiFilter_Round32f_8u_C1R) X(ippiFilterRoundGetBufSize32f_8u_C1R) X(ippiAddC_8u_C3RSfs) \
  X(ippiAddC_8u_AC4RSfs) X(ippiMulC_8u_C1RSfs) X(ippiMulC_8u_C3RSfs) X(ippiMulC_8u_C4RSfs) \
  X(ippiMulC_8u_AC4RSfs) X(ippiMulC_8u_C4IRSfs) X(ippiResize_8u_C3R) X(ippiResize_8u_C4R) \
  X(ippiResizeCenter_8u_C3R) X(ippiResizeCenter_8u_C4R) X(ippiResizeSqrPixelGetBufSize) \
  X(ippiMirror_8u_C3IR) X(ippiMirror_8u_C4IR) X(ippiMirror_8u_C4R) X(ippiWarpAffine_8u_C4R) \
  X(ippiWarpAffineQuad_8u_C4R) X(ippiWarpPerspectiveQuad_8u_C4R) X(ippiWarpBilinearQuad_8u_C4R) \
  X(ippiWarpAffine_8u_C3R) X(ippiWarpAffineQuad_8u_C3R) X(ippiWarpPerspectiveQuad_8u_C3R) \
  X(ippiWarpBilinearQuad_8u_C3R) X(ippiRemap_8u_C3R) X(ippiRemap_8u_C4R) X(ippiRotateCenter_8u_C4R)
// clang-format on

// An entry point that is bound but never called.
using TIPPProc = FARPROC;

// One pointer per entry point, named after it; null until bound.
#define DSP_IPP_DECLARE_CALLED(name, params) extern IppStatus(*name) params;
#define DSP_IPP_DECLARE_UNCALLED(name) extern TIPPProc name;
OSTRAKIT_ENTRY_POINTS(DSP_IPP_DECLARE_CALLED)
DSP_IPP_UNCALLED_ENTRY_POINTS(DSP_IPP_DECLARE_UNCALLED)
#undef DSP_IPP_DECLARE_CALLED
#undef DSP_IPP_DECLARE_UNCALLED

// The module handle of the loaded library; null when it is not loaded.
extern HMODULE IPPHandle;

// [gui] Loads the library and binds every entry point. True only
// when the library loaded and every entry point of the table was found.
// Afterwards the library's flush-to-zero and denormals-are-zero modes are
// switched on (when those entry points are bound) and the thread's x87 and SSE
// control words are reset to the system's (ResetFPU, SetMXCSR). Once loaded,
// a further call returns true at once and binds nothing.
bool LoadIPP();

// [gui] Looks Name up in the loaded library, then "legacy90" + Name;
// reports it when neither exists. Returns the address or null.
FARPROC FindIPPFunction(const char* Name);

// [gui] Binds one entry point into Slot (null when missing);
// returns whether it was found.
template <typename T>
bool BindIPPFunction(T& Slot, const char* Name) {
  const FARPROC proc = FindIPPFunction(Name);
  Slot = reinterpret_cast<T>(proc);
  return proc != nullptr;
}

// [gui] Frees the library (when loaded) and clears IPPHandle. The
// pointers keep their values: nothing calls them after unload.
void UnloadIPP();

// [any] IPPHandle.
HMODULE GetIPPHandle();

// [any] Whether every called entry point is bound.
bool CalledIPPFunctionsBound();

// The vector renderer the factory makes for a surface (defined by the
// graphics subsystem).
struct IVectorRenderer;
// The factory: one argument, the surface (TDIB) for which the renderer is
// made, passed as an opaque pointer.
using TAggCreateInstance = IVectorRenderer* (*)(void* DIB);
// Null when the library or the export is missing.
extern TAggCreateInstance AggCreateInstance;

// [gui] Binds AggCreateInstance from the loaded library (no
// "legacy90" retry, no report); true when found.
bool InitAggRenderer();

// [gui] Module steps. DSP_IPP_Init binds the library and fails when
// a called entry point is missing (the library then is unloaded again and every
// pointer cleared); DSP_IPP_Fini unloads it. DIBmp_AGG_Init binds the renderer
// factory; a missing factory leaves surfaces without a vector renderer and
// does not fail the load.
bool DSP_IPP_Init();
void DSP_IPP_Fini();
bool DIBmp_AGG_Init();
void DIBmp_AGG_Fini();
