// The display-device choice over the recording device layer's adapters.

#include <gtest/gtest.h>

#include <memory>

#include "app/DeviceChooser.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"

namespace device_chooser_test {

namespace {

using namespace platform::d3d8;

// Each test starts from a fake script with two adapters: the fake's own adapter and one appended
// with no hardware device.
class DeviceChooserTest : public ::testing::Test {
protected:
    // Order matters: the fake is reset before the script is edited, and the backend is selected
    // before Create, so the list sees both adapters through the fake.
    void SetUp() override {
        fake::ResetFake();
        fake::FakeAdapter noHardware;
        noHardware.description = "No Hardware";
        noHardware.hasHal = false;
        fake::Script().adapters.push_back(noHardware);
        SelectBackend(&fake::FakeBackend());
        list_ = SgDX8AdapterList::Create();
        ASSERT_NE(list_, nullptr);
    }
    // Clearing the backend keeps later tests in the process off this fake.
    void TearDown() override { SelectBackend(nullptr); }

    std::unique_ptr<SgDX8AdapterList> list_;
};

TEST_F(DeviceChooserTest, WindowedListsNoResolutionAndFullScreenPreselects640x480x16) {
    DeviceChooser chooser(*list_);
    ASSERT_EQ(chooser.GetAdapters().size(), 1u);  // the adapter without a hardware device is left out
    EXPECT_EQ(chooser.GetSelectedAdapter()->description, "Fake Adapter");
    EXPECT_TRUE(chooser.GetResolutionTexts().empty());
    EXPECT_EQ(chooser.GetSelectedMode(), nullptr);

    // Only full screen offers resolutions; the 16-bit 640 x 480 entry is chosen even though it is
    // listed last, at index 2.
    chooser.SetFullScreen(true);
    const std::vector<std::string> expected = {"640 x 480 x 32 bpp", "1024 x 768 x 32 bpp", "640 x 480 x 16 bpp"};
    EXPECT_EQ(chooser.GetResolutionTexts(), expected);
    ASSERT_NE(chooser.GetSelectedMode(), nullptr);
    EXPECT_EQ(chooser.GetSelectedMode()->format, D3DFMT_R5G6B5);
    EXPECT_TRUE(chooser.SelectResolution(1));
    EXPECT_EQ(chooser.GetSelectedMode()->width, 1024u);
    // Index 3 is one past the three listed modes, and adapter 1 is past the single usable adapter,
    // so both are refused.
    EXPECT_FALSE(chooser.SelectResolution(3));
    EXPECT_FALSE(chooser.SelectAdapter(1));
}

TEST_F(DeviceChooserTest, FlagsVertexProcessingAndFormatCodes) {
    DeviceChooser chooser(*list_);
    EXPECT_EQ(chooser.GetWindowFlags(false, true), 0u);
    // 24 is 8 for the first argument plus 16 for the unticked depth-buffer box.
    EXPECT_EQ(chooser.GetWindowFlags(true, false), 24u);  // an unticked depth-buffer box adds 16
    chooser.SetFullScreen(true);
    EXPECT_EQ(chooser.GetWindowFlags(false, true), 4u);
    EXPECT_EQ(chooser.GetVertexProcessing(false), 4u);
    EXPECT_EQ(chooser.GetVertexProcessing(true), 4u);

    // Formats the chooser has no code for, whether unknown or a depth format, map to 0.
    const struct {
        D3DFORMAT format;
        std::uint32_t code;
    } cases[] = {{D3DFMT_R8G8B8, 1},    {D3DFMT_A8R8G8B8, 2}, {D3DFMT_X8R8G8B8, 3}, {D3DFMT_R5G6B5, 4},
                 {D3DFMT_X4R4G4B4, 11}, {D3DFMT_UNKNOWN, 0},  {D3DFMT_D16, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceChooser::FrameBufferFormatCode(c.format), c.code) << c.format;
    }
}

TEST_F(DeviceChooserTest, WithoutAHardwareDeviceSoftwareProcessingIsForced) {
    // The fixture's list was built before this edit, so a new list is made in which neither
    // adapter has a hardware device.
    fake::Script().adapters.front().hasHal = false;
    const std::unique_ptr<SgDX8AdapterList> list = SgDX8AdapterList::Create();
    ASSERT_NE(list, nullptr);
    DeviceChooser chooser(*list);
    EXPECT_TRUE(chooser.GetAdapters().empty());
    EXPECT_EQ(chooser.GetVertexProcessing(false), 0u);
    EXPECT_EQ(chooser.GetVertexProcessing(true), 3u);
}

}  // namespace

}  // namespace device_chooser_test
