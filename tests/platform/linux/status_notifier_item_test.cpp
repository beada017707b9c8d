/*
 * Checks the tray item over the session bus of the shared test desktop. A `StandInWatcher` plays
 * the host that items register with, and a `TrayClient` reads the item's properties and calls its
 * methods the way a tray would. The fixture's two listeners record clicks and menu picks, so the
 * tests can compare what arrived. The watcher may come up before or after the item, and the item
 * registers either way.
 */
#include "platform/linux/status_notifier_item.hpp"

#include "tests/support/host/gtk_desktop.hpp"
#include "tests/support/host/tray_watcher.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::iterateUntil;
using testing::StandInWatcher;
using testing::TrayClient;

// Every test uses these settings: the id the tray reads back as Id, the two texts it shows as
// title and tooltip, an optional icon, and three menu entries given as id and label pairs. A menu
// pick reports the id, while the tray shows the label.
TraySettings settingsWith(std::optional<RgbaImage> icon) {
  return TraySettings{"recorder", "Quillmark", "Quillmark", std::move(icon),
                      {{"open", "Open Quillmark"}, {"check", "Check now"}, {"quit", "Quit"}}};
}

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  // Each test reads the shared desktop's bus address, and every item, watcher and client below
  // connects there.
  void SetUp() override { bus = testing::gtkDesktop().busAddress(); }

  // Both callbacks capture `this`, so an item made here must not outlive the fixture.
  std::unique_ptr<StatusNotifierItem> makeItem(std::optional<RgbaImage> icon = std::nullopt) {
    return std::make_unique<StatusNotifierItem>(
        settingsWith(std::move(icon)), [this](TrayAction action) { actions.push_back(action); },
        [this](const std::string& id) { picked.push_back(id); });
  }

  std::string bus;
  std::vector<TrayAction> actions;
  std::vector<std::string> picked;
};

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndOffersItsIconTooltipAndMenu) {
  StandInWatcher watcher(bus);
  // A 2 by 1 image needs 2 pixels of 4 bytes each, which is the 8 bytes given here.
  auto item = makeItem(RgbaImage{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}});
  // This is an ASSERT because the client below is built from this name.
  ASSERT_EQ(watcher.waitForItem(), item->busName());

  TrayClient tray(bus, item->busName());
  EXPECT_EQ(tray.stringProperty("Id"), "recorder");
  EXPECT_EQ(tray.stringProperty("Title"), "Quillmark");
  EXPECT_EQ(tray.stringProperty("Status"), "Active");
  EXPECT_EQ(tray.stringProperty("ItemIsMenu"), "false");
  // The raw property is checked for its D-Bus type, an array of (width, height, bytes), and
  // released here before the text form is compared.
  GVariant* pixmaps = tray.property("IconPixmap");
  EXPECT_STREQ(g_variant_get_type_string(pixmaps), "a(iiay)");
  g_variant_unref(pixmaps);
  // Big-endian ARGB32: alpha first.
  EXPECT_EQ(tray.stringProperty("IconPixmap"), "[(2, 1, [0xff, 0x01, 0x02, 0x03, 0x80, 0x04, 0x05, 0x06])]");
  // The tooltip comes from the third settings text, not from the title.
  EXPECT_EQ(tray.tooltip(), "Quillmark");
  EXPECT_EQ(tray.menuLabels(), (std::vector<std::string>{"Open Quillmark", "Check now", "Quit"}));
}

// The item goes on the bus even with no watcher, and it registers once one appears.
TEST_F(StatusNotifierItemTest, WithoutATrayHostItWaitsAndRegistersWhenOneAppears) {
  auto item = makeItem();
  TrayClient tray(bus, item->busName());
  // Waits, while the loop turns, until the item's name can be reached on the bus.
  ASSERT_TRUE(iterateUntil([&] { return tray.present(); }));
  // With no icon given, the pixmap array is empty rather than missing.
  EXPECT_EQ(tray.stringProperty("IconPixmap"), "[]");

  StandInWatcher watcher(bus);
  EXPECT_EQ(watcher.waitForItem(), item->busName());
}

TEST_F(StatusNotifierItemTest, ClicksAndMenuPicksReachTheListeners) {
  StandInWatcher watcher(bus);
  auto item = makeItem();
  TrayClient tray(bus, watcher.waitForItem());
  tray.activate();
  tray.secondaryActivate();
  tray.clickMenuItem("Check now");
  tray.clickMenuItem("Quit");
  // The menu clicks are sent last, so the wait is on the picks. Once both have arrived, the two
  // activations sent before them are expected to be in `actions` as well.
  ASSERT_TRUE(iterateUntil([&] { return picked.size() == 2; }));
  EXPECT_EQ(actions, (std::vector<TrayAction>{TrayAction::Activate, TrayAction::SecondaryActivate}));
  EXPECT_EQ(picked, (std::vector<std::string>{"check", "quit"}));
}

TEST_F(StatusNotifierItemTest, ANewTooltipIsSignalledAndRead) {
  StandInWatcher watcher(bus);
  auto item = makeItem();
  TrayClient tray(bus, watcher.waitForItem());
  item->setTooltip("Quillmark: 3 waiting to upload");
  // The wait is for the change signal before the read, so the read sees the new text.
  ASSERT_TRUE(iterateUntil([&] { return tray.tooltipChanges() == 1; }));
  EXPECT_EQ(tray.tooltip(), "Quillmark: 3 waiting to upload");
}

TEST_F(StatusNotifierItemTest, RemovingTheItemTakesItOffTheBusAndANewOneTakesItsPlace) {
  StandInWatcher watcher(bus);
  auto item = makeItem();
  std::string first = watcher.waitForItem();
  TrayClient tray(bus, first);
  // Destroying the item must take its name off the bus.
  item.reset();
  EXPECT_TRUE(iterateUntil([&] { return !tray.present(); }));

  item = makeItem();
  // The watcher keeps every registration in order, and the second item registers under a name of
  // its own.
  ASSERT_TRUE(iterateUntil([&] { return watcher.registered().size() == 2; }));
  EXPECT_NE(watcher.registered()[1], first);
  TrayClient again(bus, watcher.registered()[1]);
  EXPECT_EQ(again.menuLabels(), (std::vector<std::string>{"Open Quillmark", "Check now", "Quit"}));
}

TEST_F(StatusNotifierItemTest, ABrokenIconIsRefusedAtCreation) {
  // A 4 by 4 image needs 64 bytes but only 3 are given, so the constructor throws.
  EXPECT_THROW(makeItem(RgbaImage{4, 4, std::vector<std::uint8_t>(3)}), std::invalid_argument);
}

}  // namespace
}  // namespace quillmark
