// The DLS reader on files that are not what a writer usually makes:
// articulation connections with numbers the format does not name, the
// form's mandatory chunks hidden inside a nested list, and a region that
// leaves its sample data to its wave. Each file is a good bank written with
// libgig and then changed in place.
#include "dmusic/internal.h"
#include "platform/dmusic_test_support.h"
#include "support/test_support.h"

namespace {

using namespace zt::test::dmusic;
namespace dm = zt::platform::dmusic;

void Add32(std::string& B, std::size_t At, std::uint32_t V) { Put32(B, At, Get32(B, At) + V); }

// Inserts Chunk at the start of the data of the list whose type is at
// ListAt (after the type) and grows that list, the Parent list (type at
// ParentAt) and the file's RIFF header by its size.
void InsertIntoList(std::string& B, std::size_t ListAt, std::size_t ParentAt, const std::string& Chunk) {
  B.insert(ListAt + 4, Chunk);
  const auto grow = static_cast<std::uint32_t>(Chunk.size());
  Add32(B, 4, grow);
  Add32(B, ParentAt - 4, grow);
  Add32(B, ListAt - 4, grow);
}

// The offset of the type of the first list of type Type ("LIST" size Type).
std::size_t ListType(const std::string& B, const char* Type) {
  for (std::size_t at = B.find(std::string(Type, 4)); at != std::string::npos;
       at = B.find(std::string(Type, 4), at + 1))
    if (at >= 8 && B.compare(at - 8, 4, "LIST") == 0) return at;
  return std::string::npos;
}

struct TConnection {
  std::uint16_t Source, Control, Destination, Transform;
  std::int32_t Scale;
};

// A "LIST lar2" holding one "art2" chunk of Connections.
std::string Articulation(const std::vector<TConnection>& Connections) {
  std::string art(8, '\0');
  Put32(art, 0, 8);
  Put32(art, 4, static_cast<std::uint32_t>(Connections.size()));
  for (const TConnection& c : Connections) {
    std::string one(12, '\0');
    const std::uint16_t fields[4] = {c.Source, c.Control, c.Destination, c.Transform};
    for (std::size_t i = 0; i < 4; ++i) {
      one[2 * i] = static_cast<char>(fields[i]);
      one[2 * i + 1] = static_cast<char>(fields[i] >> 8);
    }
    Put32(one, 8, static_cast<std::uint32_t>(c.Scale));
    art += one;
  }
  std::string chunk = "art2" + std::string(4, '\0') + art;
  Put32(chunk, 4, static_cast<std::uint32_t>(art.size()));
  std::string list = "LIST" + std::string(4, '\0') + "lar2" + chunk;
  Put32(list, 4, static_cast<std::uint32_t>(list.size() - 8));
  return list;
}

TEST(DlsReader, ConnectionsWithUnknownNumbersAreIgnored) {
  zt::test::TempDir dir;
  WriteDls(dir / "good.dls", {Sine(100, 4)}, {InstrumentSpec{"One"}});
  std::string b = ReadAll(dir / "good.dls");
  const std::size_t ins = ListType(b, "ins ");
  const std::size_t lins = ListType(b, "lins");
  ASSERT_NE(ins, std::string::npos);
  ASSERT_NE(lins, std::string::npos);
  // Four connections to the attack time; only the last names a source, a
  // control and a destination that exist.
  const std::string lar2 = Articulation({
      {0x0F00, 0, 0x0206, 0, -600 * 65536},  // source unknown
      {0, 0x0F00, 0x0206, 0, -700 * 65536},  // control unknown
      {0, 0, 0x7777, 0, -800 * 65536},       // destination unknown
      {0, 0, 0x0206, 0, -1200 * 65536},      // attack time -1200 time cents
  });
  InsertIntoList(b, ins, lins, lar2);
  WriteAll(dir / "articulated.dls", b);

  std::string error;
  ASSERT_EQ(dm::CheckRiffFile((dir / "articulated.dls").string(), error), dm::RiffKind::Dls) << error;
  std::shared_ptr<const dm::DlsData> data;
  ASSERT_EQ(dm::LoadDlsFile((dir / "articulated.dls").string(), data), S_OK);
  ASSERT_EQ(data->Instruments.size(), 1u);
  ASSERT_EQ(data->Instruments[0].Regions.size(), 1u);
  const std::vector<dm::GenValue>& gens = data->Instruments[0].Regions[0].Gens;
  ASSERT_EQ(gens.size(), 1u);
  EXPECT_EQ(gens[0].Gen, GEN_VOLENVATTACK);
  EXPECT_EQ(gens[0].Value, -1200.0f);
}

TEST(DlsReader, ARegionWithoutSampleDataTakesItsWaves) {
  zt::test::TempDir dir;
  WriteDls(dir / "good.dls", {Sine(100, 4)}, {InstrumentSpec{"One"}});
  std::string b = ReadAll(dir / "good.dls");
  // The region's "wsmp" renamed away; the wave gets one of its own: unity
  // note 72, 25 cents up, 6 dB down, a loop over samples 100..299.
  const std::size_t rgnWsmp = b.find("wsmp", ListType(b, "rgn "));
  ASSERT_NE(rgnWsmp, std::string::npos);
  b.replace(rgnWsmp, 4, "xsmp");
  std::string wsmp = "wsmp" + std::string(40, '\0');
  Put32(wsmp, 4, 36);
  Put32(wsmp, 8, 20);
  wsmp[12] = 72;
  wsmp[14] = 25;
  Put32(wsmp, 16, static_cast<std::uint32_t>(-6 * 655360));
  Put32(wsmp, 24, 1);   // one loop
  Put32(wsmp, 28, 16);  // its size, type 0 (forward)
  Put32(wsmp, 36, 100);
  Put32(wsmp, 40, 200);
  const std::size_t wave = ListType(b, "wave");
  const std::size_t wvpl = ListType(b, "wvpl");
  ASSERT_NE(wave, std::string::npos);
  InsertIntoList(b, wave, wvpl, wsmp);
  WriteAll(dir / "wave_sampler.dls", b);

  std::shared_ptr<const dm::DlsData> data;
  ASSERT_EQ(dm::LoadDlsFile((dir / "wave_sampler.dls").string(), data), S_OK);
  ASSERT_EQ(data->Instruments.size(), 1u);
  ASSERT_EQ(data->Instruments[0].Regions.size(), 1u);
  const dm::DlsRegion& r = data->Instruments[0].Regions[0];
  EXPECT_EQ(r.UnityNote, 72);
  EXPECT_EQ(r.FineTune, 25);
  EXPECT_FLOAT_EQ(r.AttenuationCb, 60.0f);
  EXPECT_TRUE(r.Looped);
  EXPECT_FALSE(r.LoopUntilRelease);
  EXPECT_EQ(r.LoopStart, 100u);
  EXPECT_EQ(r.LoopLength, 200u);
  EXPECT_EQ(data->Waves[0].Pcm.size(), 400u);
}

TEST(DlsReader, MandatoryChunksMustBeTheFormsOwn) {
  zt::test::TempDir dir;
  WriteDls(dir / "good.dls", {Sine(100, 4)}, {InstrumentSpec{"One"}});
  const std::string good = ReadAll(dir / "good.dls");
  std::string error;
  WriteAll(dir / "copy.dls", good);
  ASSERT_EQ(dm::CheckRiffFile((dir / "copy.dls").string(), error), dm::RiffKind::Dls) << error;

  // The form's own "colh" renamed, and a chunk inside the instrument's INFO
  // list renamed to "colh": there is a collection header, but not where the
  // parser looks for it (which then fails half-way through its set-up).
  std::string b = good;
  const std::size_t colh = b.find("colh");
  const std::size_t isft = b.find("ISFT", ListType(b, "ins "));
  ASSERT_NE(colh, std::string::npos);
  ASSERT_NE(isft, std::string::npos);
  ASSERT_GE(Get32(b, isft + 4), 4u);
  b.replace(colh, 4, "junk");
  b.replace(isft, 4, "colh");
  WriteAll(dir / "nested.dls", b);
  EXPECT_EQ(dm::CheckRiffFile((dir / "nested.dls").string(), error), dm::RiffKind::Invalid);
  EXPECT_NE(error.find("no 'colh' chunk at its top level"), std::string::npos) << error;
  std::shared_ptr<const dm::DlsData> data;
  EXPECT_EQ(dm::LoadDlsFile((dir / "nested.dls").string(), data), DMUS_E_INVALIDFILE);
  EXPECT_FALSE(data);

  // A list of type "wvpl" inside another list does not stand for the wave pool.
  b = good;
  const std::size_t wvpl = ListType(b, "wvpl");
  ASSERT_NE(wvpl, std::string::npos);
  b.replace(wvpl, 4, "wvpX");
  const std::size_t info = ListType(b, "INFO");
  ASSERT_NE(info, std::string::npos);
  b.replace(info, 4, "wvpl");
  WriteAll(dir / "nested_pool.dls", b);
  EXPECT_EQ(dm::CheckRiffFile((dir / "nested_pool.dls").string(), error), dm::RiffKind::Invalid);
  EXPECT_NE(error.find("no 'LIST wvpl' chunk at its top level"), std::string::npos) << error;
}

}  // namespace
