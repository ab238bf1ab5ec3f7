// The programming interface of the signal- and image-processing library
// (Ostrakit_x64.dll): the published data types and status codes, and the list
// of the entry points it exports, with their published C signatures.
//
// The library and its binder (runtime/dsp_ipp.h) both expand
// OSTRAKIT_ENTRY_POINTS, so the two cannot disagree on a signature. Every entry
// point returns IppStatus: 0 for success, a negative code for an error (nothing
// is written), a positive code for a warning (the result is written).
//
// Threads: [any] for every entry point. None keeps state between calls; the two
// mode switches act on the calling thread's SSE control register only.
//
// Conventions every entry point keeps:
// - Pointers are checked first (ippStsNullPtrErr), then lengths and sizes
//   (ippStsSizeErr for a length or a region side below 1).
// - Row steps are in bytes and may be negative (bottom-up images).
// - "_Sfs" forms scale an integer result by 2^-scaleFactor, rounding to the
//   nearest value with ties to even, and saturate it to the destination type.
// - "_I" forms work in place.
#pragma once

#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp16s = std::int16_t;
using Ipp16u = std::uint16_t;
using Ipp32s = std::int32_t;
using Ipp32u = std::uint32_t;
using Ipp64s = std::int64_t;
using Ipp64u = std::uint64_t;
using Ipp32f = float;
using Ipp64f = double;
using IppStatus = int;

struct IppiSize {
  int width;
  int height;
};

struct IppiRect {
  int x;
  int y;
  int width;
  int height;
};

struct IppiPoint {
  int x;
  int y;
};

static_assert(sizeof(IppiSize) == 8 && sizeof(IppiRect) == 16 && sizeof(IppiPoint) == 8);

// Status codes (the published values of the codes this library returns).
enum : IppStatus {
  ippStsNotSupportedModeErr = -9999,
  ippStsCpuNotSupportedErr = -9998,
  ippStsRoundModeNotSupportedErr = -213,
  ippStsNumChannelsErr = -53,
  ippStsAlphaTypeErr = -50,
  ippStsAnchorErr = -34,
  ippStsMaskSizeErr = -33,
  ippStsResizeFactorErr = -23,
  ippStsInterpolationErr = -22,
  ippStsResizeNoOpErr = -16,
  ippStsStepErr = -14,
  ippStsNullPtrErr = -8,
  ippStsSizeErr = -6,
  ippStsBadArgErr = -5,
  ippStsNoErr = 0,
  ippStsNoOperation = 1,
  ippStsOverflow = 12,
  ippStsUnderflow = 17,
  ippStsDomain = 19,
  ippStsWrongIntersectROI = 29,
};

enum IppRoundMode : int {
  ippRndZero = 0,       // toward zero
  ippRndNear = 1,       // to nearest, ties to even
  ippRndFinancial = 2,  // to nearest, ties away from zero
};

// Compositing operations of the AlphaComp family. The plain forms take
// straight colours and weight each image by its alpha; the ...Premul forms take
// colours already multiplied by their alpha.
enum IppiAlphaType : int {
  ippAlphaOver = 0,
  ippAlphaIn = 1,
  ippAlphaOut = 2,
  ippAlphaATop = 3,
  ippAlphaXor = 4,
  ippAlphaPlus = 5,
  ippAlphaOverPremul = 6,
  ippAlphaInPremul = 7,
  ippAlphaOutPremul = 8,
  ippAlphaATopPremul = 9,
  ippAlphaXorPremul = 10,
  ippAlphaPlusPremul = 11,
};

// Interpolation codes of the resize functions (an algorithm, optionally with
// IPPI_SUBPIXEL_EDGE).
constexpr int IPPI_INTER_NN = 1;
constexpr int IPPI_INTER_LINEAR = 2;
constexpr int IPPI_INTER_SUPER = 8;
constexpr int IPPI_INTER_LANCZOS = 16;
constexpr int IPPI_SUBPIXEL_EDGE = 1 << 30;

// Flags of ippiCopyManaged_8u_C1R.
constexpr int IPP_TEMPORAL_COPY = 0;
constexpr int IPP_NONTEMPORAL_STORE = 1;
constexpr int IPP_NONTEMPORAL_LOAD = 2;

// X(name, parameter list) for every exported entry point, in groups: library
// services, one-dimensional signal functions, two-dimensional pixel functions.
#define OSTRAKIT_ENTRY_POINTS(X)                                                                                       \
  X(ippSetFlushToZero, (int value, unsigned int* pUMask))                                                              \
  X(ippSetDenormAreZeros, (int value))                                                                                 \
  X(ippsCopy_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len))                                                         \
  X(ippsCopy_32s, (const Ipp32s* pSrc, Ipp32s* pDst, int len))                                                         \
  X(ippsMove_8u, (const Ipp8u* pSrc, Ipp8u* pDst, int len))                                                            \
  X(ippsZero_8u, (Ipp8u * pDst, int len))                                                                              \
  X(ippsZero_32s, (Ipp32s * pDst, int len))                                                                            \
  X(ippsSet_32s, (Ipp32s val, Ipp32s * pDst, int len))                                                                 \
  X(ippsSet_64s, (Ipp64s val, Ipp64s * pDst, int len))                                                                 \
  X(ippsVectorSlope_32f, (Ipp32f * pDst, int len, Ipp32f offset, Ipp32f slope))                                        \
  X(ippsConvert_16s32f, (const Ipp16s* pSrc, Ipp32f* pDst, int len))                                                   \
  X(ippsConvert_32f32s_Sfs, (const Ipp32f* pSrc, Ipp32s* pDst, int len, IppRoundMode rndMode, int scaleFactor))        \
  X(ippsAddC_32f, (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len))                                             \
  X(ippsAddC_32f_I, (Ipp32f val, Ipp32f * pSrcDst, int len))                                                           \
  X(ippsSub_32f_I, (const Ipp32f* pSrc, Ipp32f* pSrcDst, int len))                                                     \
  X(ippsSubCRev_32f, (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len))                                          \
  X(ippsSubCRev_32f_I, (Ipp32f val, Ipp32f * pSrcDst, int len))                                                        \
  X(ippsMul_32f, (const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len))                                    \
  X(ippsMul_32f_I, (const Ipp32f* pSrc, Ipp32f* pSrcDst, int len))                                                     \
  X(ippsMulC_32f, (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len))                                             \
  X(ippsMulC_32f_I, (Ipp32f val, Ipp32f * pSrcDst, int len))                                                           \
  X(ippsExp_32f_A11, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                                                   \
  X(ippsSqr_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len))                                                          \
  X(ippsSqr_32f_I, (Ipp32f * pSrcDst, int len))                                                                        \
  X(ippsSqrt_32f_A11, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                                                  \
  X(ippsSqrt_32f_A21, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                                                  \
  X(ippsThreshold_LT_32f_I, (Ipp32f * pSrcDst, int len, Ipp32f level))                                                 \
  X(ippsThreshold_GT_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level))                                   \
  X(ippsThreshold_GT_32f_I, (Ipp32f * pSrcDst, int len, Ipp32f level))                                                 \
  X(ippsThreshold_GT_32s_I, (Ipp32s * pSrcDst, int len, Ipp32s level))                                                 \
  X(ippsAtan_32f_A11, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                                                  \
  X(ippsOrC_32u_I, (Ipp32u val, Ipp32u * pSrcDst, int len))                                                            \
  X(ippiSet_8u_C3R, (const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize))                                \
  X(ippiCopy_8u_C3R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                     \
  X(ippiCopy_8u_C4R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                     \
  X(ippiCopy_8u_C1C4R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                   \
  X(ippiCopy_8u_C3AC4R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                  \
  X(ippiCopy_8u_AC4C3R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                  \
  X(ippiCopyManaged_8u_C1R, (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, int flags))   \
  X(ippiAlphaPremul_8u_AC4IR, (Ipp8u * pSrcDst, int srcDstStep, IppiSize roiSize))                                     \
  X(ippiAlphaCompC_8u_C3R, (const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,          \
                            Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType))        \
  X(ippiAlphaCompC_8u_C4R, (const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,          \
                            Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType))        \
  X(ippiFilterBox_8u_C3IR,                                                                                             \
    (Ipp8u * pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor))                       \
  X(ippiFilterBox_8u_C4IR,                                                                                             \
    (Ipp8u * pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor))                       \
  X(ippiAddC_8u_C3IRSfs, (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiAddC_8u_C4IRSfs, (const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiSubC_8u_C3IRSfs, (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiSubC_8u_C4IRSfs, (const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiMulC_8u_C3IRSfs, (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiResizeSqrPixel_8u_C1R,                                                                                         \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,     \
     double xFactor, double yFactor, double xShift, double yShift, int interpolation, Ipp8u* pBuffer))                 \
  X(ippiResizeSqrPixel_8u_C3R,                                                                                         \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,     \
     double xFactor, double yFactor, double xShift, double yShift, int interpolation, Ipp8u* pBuffer))                 \
  X(ippiResizeSqrPixel_8u_C4R,                                                                                         \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,     \
     double xFactor, double yFactor, double xShift, double yShift, int interpolation, Ipp8u* pBuffer))                 \
  X(ippiResizeGetBufSize, (IppiRect srcROI, IppiRect dstROI, int nChannel, int interpolation, int* pBufferSize))       \
  X(ippiCopyConstBorder_8u_C3R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,        \
                                 IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth, const Ipp8u value[3])) \
  X(ippiCopyConstBorder_8u_C4R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,        \
                                 IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth, const Ipp8u value[4])) \
  X(ippiCopyReplicateBorder_8u_C3R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,    \
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth))                   \
  X(ippiCopyReplicateBorder_8u_C4R, (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,    \
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth))
