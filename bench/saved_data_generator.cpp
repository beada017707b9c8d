/*
 * Generates the benchmark's saved-data text from a seed, the same bytes for the same seed. A
 * splitmix64 Random makes every choice, and a Writer appends Lua table syntax in the game's layout
 * to a string it holds by reference. generateSavedData writes the root header tables straight into
 * the output, then builds each event record in a separate buffer and appends it only while it and
 * the closing braces still fit the target. Record times only grow, and the level rises by at most
 * one per record, up to 60.
 */
#include "bench/saved_data_generator.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace quillmark::bench {
namespace {

// splitmix64: small, fast and fully specified, so a seed gives the same file
// everywhere (the standard distributions are not portable).
class Random {
 public:
  // The seed is the whole state, so two generators with one seed yield identical sequences.
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    // The state steps by a fixed odd constant, wrapping modulo 2^64, and two xor-shift-multiply
    // rounds then scramble that counter into the output.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number in [lo, hi].
  long long between(long long lo, long long hi) {
    // Needs hi >= lo; the draw is reduced modulo the range size, e.g. between(1, 100) returns
    // next() % 100 + 1.
    return lo + static_cast<long long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // True for `percent` of the 100 outcomes, so chance(15) holds when the draw is 1 to 15, and
  // chance(100) always holds.
  bool chance(int percent) { return between(1, 100) <= percent; }
  // Keeps the top 53 bits and divides by 2^53, giving a double in [0, 1) that represents each of
  // those values exactly.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& items) {
    // N is the array's own length, so the modulo index always lands inside it.
    return items[next() % N];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 16> kZones = {
    "Elwynn Forest", "Westfall", "Redridge Mountains", "Duskwood", "Stranglethorn Vale",
    "The Barrens", "Ashenvale", "Stonetalon Mountains", "Thousand Needles", "Desolace",
    "Hillsbrad Foothills", "Arathi Highlands", "Badlands", "Swamp of Sorrows", "Tanaris",
    "Feralas"};
constexpr std::array<std::string_view, 12> kSubzones = {
    "Goldshire", "Moonbrook", "Lakeshire", "Darkshire", "Booty Bay", "The Crossroads",
    "Astranaar", "Sun Rock Retreat", "Freewind Post", "Nijel's Point", "Tarren Mill",
    "Refuge Pointe"};
constexpr std::array<std::string_view, 12> kNpcs = {
    "Hogger", "Defias Bandit", "Murloc Forager", "Young Wolf", "Kobold Tunneler",
    "Stonetusk Boar", "Harvest Golem", "Bloodscalp Berserker", "Razormane Quilboar",
    "Dark Strand Fanatic", "Syndicate Footpad", "Scarlet Zealot"};
constexpr std::array<std::string_view, 12> kItems = {
    "Linen Cloth", "Wool Cloth", "Silk Cloth", "Copper Ore", "Light Leather", "Minor Healing Potion",
    "Malachite", "Tigerseye", "Cruel Barb", "Thunderbrew Lager", "Blackened Defias Belt",
    "Heavy Runecloth Bandage"};
constexpr std::array<std::string_view, 10> kQuests = {
    "The Fargodeep Mine", "Bounty on Murlocs", "The Defias Brotherhood", "Red Leather Bandanas",
    "Wanted: \"Hogger\"", "Elmore's Task", "The Stockade Riots", "Deeprun Rat Roundup",
    "Rise of the Silithid", "Supplies for Nethergarde"};
constexpr std::array<std::string_view, 10> kPlayers = {
    "Brökk", "Séraphine", "Thalor", "Mirelle", "Köhl", "Dunstan", "Ysolde", "Ærwyn", "Garrick",
    "Nimué"};
// The chat lines include quotes, a backslash path, a newline and non-ASCII text, so every escape
// in Writer::text and multibyte UTF-8 appear in the output.
constexpr std::array<std::string_view, 10> kChat = {
    "LFG Deadmines, need healer",
    "anyone seen \"Hogger\"? he's not at his spot",
    "WTS [Linen Cloth] x20, 1g",
    "inv pls",
    "path is C:\\Games\\World of Warcraft\\_forever_",
    "ty for the group!\nsee you tomorrow",
    "brb",
    "Ragnaros: TOO SOON! YOU HAVE AWAKENED ME TOO SOON",
    "¿alguien para Brecha Oscura?",
    "ready check in 5"};
constexpr std::array<std::string_view, 9> kClasses = {
    "WARRIOR", "PALADIN", "HUNTER", "ROGUE", "PRIEST", "SHAMAN", "MAGE", "WARLOCK", "DRUID"};
constexpr std::array<std::string_view, 6> kRealms = {
    "Nightslayer", "Mirage Raceway", "Whitemane", "Lakeshire", "Zandalar Tribe", "Pyrewood Village"};
// Colour codes written after "|c" in item links, eight hex digits each.
constexpr std::array<std::string_view, 6> kQualityColors = {
    "ff9d9d9d", "ffffffff", "ff1eff00", "ff0070dd", "ffa335ee", "ffff8000"};

// Writes the game's layout: one entry per line, tab-indented.
class Writer {
 public:
  // Appends to the caller's string, which must outlive the Writer; nothing is ever removed from
  // it.
  explicit Writer(std::string& out) : out_(out) {}

  void indent(int depth) { out_.append(static_cast<std::size_t>(depth), '\t'); }
  // Writes the tab indent and `["name"] = ` with the name unescaped, so names must not contain
  // quotes or backslashes.
  void key(int depth, std::string_view name) {
    indent(depth);
    out_ += "[\"";
    out_ += name;
    out_ += "\"] = ";
  }
  // Escapes only quote, backslash and newline; every other byte, UTF-8 included, is copied as is,
  // so `say "hi"` becomes "say \"hi\"".
  void text(std::string_view s) {
    out_ += '"';
    for (char c : s) {
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (c == '\n') {
        out_ += "\\n";
      } else {
        out_ += c;
      }
    }
    out_ += '"';
  }
  void integer(long long n) {
    // 24 bytes hold any long long, at most 20 characters with the sign; to_chars returns the end
    // of what it wrote, so the difference is the length.
    char buf[24];
    out_.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, n).ptr - buf));
  }
  void real(double d) {
    // to_chars without a format writes the shortest text that reads back to the same double, e.g.
    // 0.5 rather than 0.500000.
    char buf[32];
    out_.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, d).ptr - buf));
  }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void endEntry() { out_ += ",\n"; }
  // List entries end with the game's `-- [n]` comment naming their 1-based position.
  void endListEntry(long long n) {
    out_ += ", -- [";
    integer(n);
    out_ += "]\n";
  }
  // No indent: the brace follows a key or an indent already written on the same line.
  void open() { out_ += "{\n"; }
  // Only the brace; the caller then ends the line with endEntry or endListEntry.
  void close(int depth) {
    indent(depth);
    out_ += '}';
  }

  void textField(int depth, std::string_view name, std::string_view value) {
    key(depth, name);
    text(value);
    endEntry();
  }
  void integerField(int depth, std::string_view name, long long value) {
    key(depth, name);
    integer(value);
    endEntry();
  }
  void realField(int depth, std::string_view name, double value) {
    key(depth, name);
    real(value);
    endEntry();
  }
  void booleanField(int depth, std::string_view name, bool value) {
    key(depth, name);
    boolean(value);
    endEntry();
  }

 private:
  std::string& out_;
};

// Map coordinates as the addon keeps them: four decimals in [0, 1).
double coordinate(Random& random) { return std::round(random.unit() * 10000.0) / 10000.0; }

// Builds a game item link: colour, an item id of 700 to 24000 and a level of 1 to 60 in fixed
// positions among empty fields, then the bracketed name.
std::string itemLink(Random& random) {
  std::string link = "|c";
  link += random.pick(kQualityColors);
  link += "|Hitem:";
  link += std::to_string(random.between(700, 24000));
  link += "::::::::";
  link += std::to_string(random.between(1, 60));
  link += ":::::::|h[";
  link += random.pick(kItems);
  link += "]|h|r";
  return link;
}

void writeHeader(Writer& w, Random& random) {
  w.indent(0);
  // Depth 0 adds no tabs, so the brace follows "QuillmarkDB = " directly; the root table stays
  // open for the events list.
  w.open();  // the caller wrote "QuillmarkDB = "

  w.key(1, "game");
  w.open();
  w.integerField(2, "project", 18);
  w.textField(2, "version", "1.15.4");
  w.textField(2, "build", std::to_string(random.between(56000, 59999)));
  w.textField(2, "locale", "enUS");
  w.close(1);
  w.endEntry();

  w.key(1, "probe");
  w.open();
  w.textField(2, "addonVersion", "2.3.0");
  w.integerField(2, "projectID", 18);
  w.integerField(2, "schema", 4);
  w.integerField(2, "installedAt", 1700000000 + random.between(0, 9000000));
  w.close(1);
  w.endEntry();

  long long level = random.between(10, 60);
  w.key(1, "character");
  w.open();
  w.textField(2, "class", random.pick(kClasses));
  w.integerField(2, "level", level);
  w.textField(2, "name", random.pick(kPlayers));
  w.textField(2, "realm", random.pick(kRealms));
  w.key(2, "talents");
  w.open();
  // The level - 9 talent points split over three trees: first takes 0..points, second 0..what
  // remains, the third the rest, so they always sum to points; at level 10 there is one point.
  long long points = level - 9;
  long long first = random.between(0, points);
  long long second = random.between(0, points - first);
  const long long trees[] = {first, second, points - first - second};
  for (int i = 0; i < 3; ++i) {
    w.indent(3);
    w.integer(trees[i]);
    w.endListEntry(i + 1);
  }
  w.close(2);
  w.endEntry();
  w.close(1);
  w.endEntry();

  w.key(1, "settings");
  w.open();
  w.booleanField(2, "trackLoot", true);
  w.booleanField(2, "trackChat", random.chance(50));
  w.booleanField(2, "debug", false);
  w.key(2, "minimap");
  w.open();
  w.booleanField(3, "hide", false);
  // Tenths of a degree in [0, 360].
  w.realField(3, "angle", std::round(random.unit() * 3600.0) / 10.0);
  w.close(2);
  w.endEntry();
  w.close(1);
  w.endEntry();
}

// One play record; which fields it has depends on its kind, as in the addon.
void writeEvent(Writer& w, Random& random, long long index, long long time, long long level) {
  // Every record opens at depth 2 inside events with t, level, zone, a subzone 40 times in 100,
  // and pos as a two-entry list.
  w.indent(2);
  w.open();
  w.integerField(3, "t", time);
  w.integerField(3, "level", level);
  w.textField(3, "zone", random.pick(kZones));
  if (random.chance(40)) w.textField(3, "subzone", random.pick(kSubzones));
  w.key(3, "pos");
  w.open();
  w.indent(4);
  w.real(coordinate(random));
  w.endListEntry(1);
  w.indent(4);
  w.real(coordinate(random));
  w.endListEntry(2);
  w.close(3);
  w.endEntry();

  // Eight equally likely outcomes; LOOT takes both 2 and 3, so it comes out twice as often as each
  // other kind.
  switch (random.between(0, 7)) {
    case 0:
      w.textField(3, "kind", "QUEST_ACCEPT");
      w.integerField(3, "quest", random.between(1, 9000));
      w.textField(3, "title", random.pick(kQuests));
      break;
    case 1:
      w.textField(3, "kind", "QUEST_DONE");
      w.integerField(3, "quest", random.between(1, 9000));
      w.textField(3, "title", random.pick(kQuests));
      w.integerField(3, "xp", random.between(40, 9000));
      w.integerField(3, "money", random.between(0, 25000));
      if (random.chance(50)) {
        w.key(3, "rewards");
        w.open();
        long long n = random.between(1, 3);
        for (long long i = 1; i <= n; ++i) {
          w.indent(4);
          w.text(itemLink(random));
          w.endListEntry(i);
        }
        w.close(3);
        w.endEntry();
      }
      break;
    case 2:
    case 3:
      w.textField(3, "kind", "LOOT");
      w.textField(3, "item", itemLink(random));
      w.integerField(3, "count", random.between(1, 20));
      w.booleanField(3, "roll", random.chance(15));
      break;
    case 4:
      w.textField(3, "kind", "KILL");
      w.integerField(3, "npc", random.between(100, 20000));
      w.textField(3, "name", random.pick(kNpcs));
      w.integerField(3, "xp", random.between(0, 600));
      w.booleanField(3, "elite", random.chance(10));
      w.key(3, "stats");
      w.open();
      w.integerField(4, "hp", random.between(1, 5000));
      w.integerField(4, "power", random.between(0, 4000));
      w.realField(4, "duration", std::round(random.unit() * 600.0) / 10.0);
      w.close(3);
      w.endEntry();
      break;
    case 5:
      w.textField(3, "kind", "CHAT");
      w.textField(3, "channel", random.chance(50) ? "SAY" : "PARTY");
      w.textField(3, "from", random.pick(kPlayers));
      w.textField(3, "text", random.pick(kChat));
      break;
    case 6:
      w.textField(3, "kind", "DEATH");
      w.textField(3, "killer", random.pick(kNpcs));
      w.realField(3, "durability", std::round(random.unit() * 1000.0) / 1000.0);
      // The repair cost is written as zero or a negative amount.
      w.integerField(3, "repair", -random.between(0, 20000));
      w.key(3, "party");
      w.open();
      {
        long long n = random.between(0, 4);
        for (long long i = 1; i <= n; ++i) {
          w.indent(4);
          w.text(random.pick(kPlayers));
          w.endListEntry(i);
        }
      }
      w.close(3);
      w.endEntry();
      break;
    default:
      w.textField(3, "kind", "ZONE");
      w.booleanField(3, "instance", random.chance(20));
      w.booleanField(3, "resting", random.chance(30));
      break;
  }
  w.close(2);
  // Closes the record and tags it with its 1-based index in the list.
  w.endListEntry(index);
}

}  // namespace

std::string generateSavedData(std::size_t targetBytes, std::uint64_t seed) {
  Random random(seed);
  std::string out;
  // Once the header fits, the output never exceeds targetBytes, so the reserve lets every append
  // proceed without a second allocation.
  out.reserve(targetBytes + 64);
  Writer w(out);

  // Starts with a newline and the root assignment; writeHeader supplies the opening brace.
  out += "\nQuillmarkDB = ";
  writeHeader(w, random);
  w.key(1, "events");
  w.open();

  // Closes the events list at depth 1 and then the root table; its 6 bytes are counted in every
  // fit test, so the final append never crosses the target.
  constexpr std::string_view kEnd = "\t},\n}\n";
  // A record is rendered into its own buffer so one that does not fit is dropped whole; its random
  // draws are spent either way.
  std::string event;
  Writer eventWriter(event);
  long long time = 1710000000 + random.between(0, 1000000);
  long long level = 1;
  // Ends only through the size test below; the output grows by each appended record, so some
  // record eventually fails to fit.
  for (long long index = 1;; ++index) {
    event.clear();
    // Each record is 1 to 180 seconds after the previous one.
    time += random.between(1, 180);
    // One chance in 100 per record to gain a level, never past 60.
    if (level < 60 && random.chance(1)) ++level;
    writeEvent(eventWriter, random, index, time, level);
    // With a 20 MiB target of 20,971,520 bytes, 20,971,000 written plus a 600-byte record plus 6
    // for kEnd gives 20,971,606, so the loop stops.
    if (out.size() + event.size() + kEnd.size() > targetBytes) break;
    out += event;
  }
  out += kEnd;
  return out;
}

}  // namespace quillmark::bench
