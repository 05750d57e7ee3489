/*
 * Tests the lookup of stations by Chinese text, pinyin or initials, from the stored readings up to
 * the decision which station a text means. The reading table is compared with readings reviewed by
 * hand; StationsMatching then gives the fitting stations in list order and StationsByMatch the
 * same ones ranked. StationTakenAsTyped and ResolveStationText settle on one station or decline,
 * with different rules for Chinese text. Expected orders and single hits depend on which stations
 * the list holds, so adding a station can change them.
 */
#include "queries/station_pinyin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <map>
#include <string>
#include <vector>

#include "queries/station_list.h"

namespace morvane {
namespace {

// Every station's reading, checked by hand against the place names (长沙 chang sha, 蚌埠 beng bu,
// 六安 lu an, 喀什 ka shi, ...), not produced by the code under test.
const std::map<std::string, std::string>& ReviewedReadings() {
  // Built once, on the first call, and handed out by reference. The name is the key because
  // readings repeat: 苏州 and 宿州 both read su zhou, 榆林 and 玉林 both yu lin. A name entered twice
  // still makes one entry, so it cannot hide a missing station from the count in the test below.
  // One character may read differently from name to name: 六安 is lu an, 六盘水 is liu pan shui.
  static const std::map<std::string, std::string> readings = {
    {"阿克苏", "a ke su"}, {"安达", "an da"}, {"安陆", "an lu"}, {"安庆", "an qing"}, {"安阳", "an yang"},
    {"鞍山", "an shan"}, {"霸州", "ba zhou"}, {"白山", "bai shan"}, {"白银", "bai yin"}, {"蚌埠", "beng bu"},
    {"包头", "bao tou"}, {"宝鸡", "bao ji"}, {"保定", "bao ding"}, {"北安", "bei an"}, {"北海", "bei hai"},
    {"北京", "bei jing"}, {"北票", "bei piao"}, {"本溪", "ben xi"}, {"沧州", "cang zhou"}, {"昌吉", "chang ji"},
    {"长春", "chang chun"}, {"长沙", "chang sha"}, {"长治", "chang zhi"}, {"常德", "chang de"},
    {"常熟", "chang shu"}, {"郴州", "chen zhou"}, {"成都", "cheng du"}, {"承德", "cheng de"}, {"赤壁", "chi bi"},
    {"赤峰", "chi feng"}, {"滁州", "chu zhou"}, {"楚雄", "chu xiong"}, {"慈溪", "ci xi"}, {"大安", "da an"},
    {"大连", "da lian"}, {"大庆", "da qing"}, {"大同", "da tong"}, {"丹东", "dan dong"}, {"儋州", "dan zhou"},
    {"当阳", "dang yang"}, {"德兴", "de xing"}, {"德阳", "de yang"}, {"定州", "ding zhou"},
    {"东莞", "dong guan"}, {"东营", "dong ying"}, {"都江堰", "du jiang yan"}, {"峨眉山", "e mei shan"},
    {"鄂尔多斯", "e er duo si"}, {"鄂州", "e zhou"}, {"防城港", "fang cheng gang"}, {"肥城", "fei cheng"},
    {"汾阳", "fen yang"}, {"奉化", "feng hua"}, {"佛山", "fo shan"}, {"福安", "fu an"}, {"福州", "fu zhou"},
    {"抚顺", "fu shun"}, {"阜新", "fu xin"}, {"富锦", "fu jin"}, {"高邮", "gao you"}, {"个旧", "ge jiu"},
    {"广安", "guang an"}, {"广汉", "guang han"}, {"广水", "guang shui"}, {"广元", "guang yuan"},
    {"广州", "guang zhou"}, {"贵阳", "gui yang"}, {"桂林", "gui lin"}, {"桂平", "gui ping"},
    {"哈尔滨", "ha er bin"}, {"海城", "hai cheng"}, {"海口", "hai kou"}, {"海门", "hai men"},
    {"海宁", "hai ning"}, {"邯郸", "han dan"}, {"汉中", "han zhong"}, {"杭州", "hang zhou"}, {"合肥", "he fei"},
    {"和田", "he tian"}, {"菏泽", "he ze"}, {"鹤壁", "he bi"}, {"鹤岗", "he gang"}, {"黑河", "hei he"},
    {"衡水", "heng shui"}, {"衡阳", "heng yang"}, {"侯马", "hou ma"}, {"呼和浩特", "hu he hao te"},
    {"湖州", "hu zhou"}, {"华阴", "hua yin"}, {"华蓥", "hua ying"}, {"淮安", "huai an"}, {"淮北", "huai bei"},
    {"淮南", "huai nan"}, {"黄冈", "huang gang"}, {"黄山", "huang shan"}, {"惠州", "hui zhou"},
    {"霍林郭勒", "huo lin guo le"}, {"鸡西", "ji xi"}, {"吉林", "ji lin"}, {"吉首", "ji shou"},
    {"集宁", "ji ning"}, {"济南", "ji nan"}, {"冀州", "ji zhou"}, {"嘉兴", "jia xing"}, {"简阳", "jian yang"},
    {"江津", "jiang jin"}, {"江门", "jiang men"}, {"江阴", "jiang yin"}, {"江油", "jiang you"},
    {"胶南", "jiao nan"}, {"焦作", "jiao zuo"}, {"金昌", "jin chang"}, {"锦州", "jin zhou"},
    {"晋城", "jin cheng"}, {"荆门", "jing men"}, {"荆州", "jing zhou"}, {"景德镇", "jing de zhen"},
    {"喀什", "ka shi"}, {"开封", "kai feng"}, {"开平", "kai ping"}, {"开原", "kai yuan"}, {"凯里", "kai li"},
    {"克拉玛依", "ke la ma yi"}, {"奎屯", "kui tun"}, {"昆明", "kun ming"}, {"昆山", "kun shan"},
    {"拉萨", "la sa"}, {"莱芜", "lai wu"}, {"莱阳", "lai yang"}, {"兰州", "lan zhou"}, {"廊坊", "lang fang"},
    {"老河口", "lao he kou"}, {"乐山", "le shan"}, {"耒阳", "lei yang"}, {"醴陵", "li ling"}, {"丽水", "li shui"},
    {"利川", "li chuan"}, {"连云港", "lian yun gang"}, {"辽源", "liao yuan"}, {"聊城", "liao cheng"},
    {"林州", "lin zhou"}, {"临河", "lin he"}, {"凌海", "ling hai"}, {"凌源", "ling yuan"}, {"柳州", "liu zhou"},
    {"六安", "lu an"}, {"六盘水", "liu pan shui"}, {"龙井", "long jing"}, {"娄底", "lou di"}, {"泸州", "lu zhou"},
    {"潞西", "lu xi"}, {"洛阳", "luo yang"}, {"漯河", "luo he"}, {"马鞍山", "ma an shan"}, {"茂名", "mao ming"},
    {"密山", "mi shan"}, {"绵阳", "mian yang"}, {"明光", "ming guang"}, {"牡丹江", "mu dan jiang"},
    {"南昌", "nan chang"}, {"南京", "nan jing"}, {"南宁", "nan ning"}, {"南平", "nan ping"},
    {"南通", "nan tong"}, {"南阳", "nan yang"}, {"宁波", "ning bo"}, {"攀枝花", "pan zhi hua"},
    {"平顶山", "ping ding shan"}, {"平凉", "ping liang"}, {"萍乡", "ping xiang"}, {"莆田", "pu tian"},
    {"濮阳", "pu yang"}, {"七台河", "qi tai he"}, {"齐齐哈尔", "qi qi ha er"}, {"潜江", "qian jiang"},
    {"钦州", "qin zhou"}, {"秦皇岛", "qin huang dao"}, {"青岛", "qing dao"}, {"青铜峡", "qing tong xia"},
    {"琼海", "qiong hai"}, {"曲靖", "qu jing"}, {"泉州", "quan zhou"}, {"日照", "ri zhao"}, {"瑞安", "rui an"},
    {"瑞金", "rui jin"}, {"三门峡", "san men xia"}, {"三明", "san ming"}, {"三亚", "san ya"},
    {"汕头", "shan tou"}, {"汕尾", "shan wei"}, {"商洛", "shang luo"}, {"上海", "shang hai"},
    {"韶关", "shao guan"}, {"韶山", "shao shan"}, {"绍兴", "shao xing"}, {"深圳", "shen zhen"},
    {"沈阳", "shen yang"}, {"十堰", "shi yan"}, {"什邡", "shi fang"}, {"石河子", "shi he zi"},
    {"石家庄", "shi jia zhuang"}, {"石首", "shi shou"}, {"顺德", "shun de"}, {"朔州", "shuo zhou"},
    {"松滋", "song zi"}, {"苏州", "su zhou"}, {"宿州", "su zhou"}, {"绥芬河", "sui fen he"}, {"随州", "sui zhou"},
    {"遂宁", "sui ning"}, {"台州", "tai zhou"}, {"太原", "tai yuan"}, {"泰安", "tai an"}, {"唐山", "tang shan"},
    {"天长", "tian chang"}, {"天津", "tian jin"}, {"天水", "tian shui"}, {"铁法", "tie fa"}, {"铁力", "tie li"},
    {"铁岭", "tie ling"}, {"通化", "tong hua"}, {"铜川", "tong chuan"}, {"铜陵", "tong ling"},
    {"瓦房店", "wa fang dian"}, {"万源", "wan yuan"}, {"威海", "wei hai"}, {"潍坊", "wei fang"},
    {"卫辉", "wei hui"}, {"温州", "wen zhou"}, {"乌鲁木齐", "wu lu mu qi"}, {"梧州", "wu zhou"},
    {"武汉", "wu han"}, {"武穴", "wu xue"}, {"西安", "xi an"}, {"西昌", "xi chang"}, {"西宁", "xi ning"},
    {"锡林浩特", "xi lin hao te"}, {"厦门", "xia men"}, {"仙桃", "xian tao"}, {"咸宁", "xian ning"},
    {"湘潭", "xiang tan"}, {"孝感", "xiao gan"}, {"辛集", "xin ji"}, {"新会", "xin hui"}, {"新泰", "xin tai"},
    {"新乡", "xin xiang"}, {"新沂", "xin yi"}, {"新余", "xin yu"}, {"信阳", "xin yang"}, {"兴城", "xing cheng"},
    {"兴化", "xing hua"}, {"邢台", "xing tai"}, {"烟台", "yan tai"}, {"延安", "yan an"}, {"延吉", "yan ji"},
    {"盐城", "yan cheng"}, {"扬中", "yang zhong"}, {"扬州", "yang zhou"}, {"阳江", "yang jiang"},
    {"阳泉", "yang quan"}, {"伊春", "yi chun"}, {"仪征", "yi zheng"}, {"宜宾", "yi bin"}, {"宜昌", "yi chang"},
    {"义马", "yi ma"}, {"义乌", "yi wu"}, {"益阳", "yi yang"}, {"银川", "yin chuan"}, {"应城", "ying cheng"},
    {"鹰潭", "ying tan"}, {"营口", "ying kou"}, {"永康", "yong kang"}, {"永州", "yong zhou"}, {"榆林", "yu lin"},
    {"玉林", "yu lin"}, {"岳阳", "yue yang"}, {"运城", "yun cheng"}, {"枣庄", "zao zhuang"},
    {"湛江", "zhan jiang"}, {"张家港", "zhang jia gang"}, {"张家界", "zhang jia jie"},
    {"张家口", "zhang jia kou"}, {"樟树", "zhang shu"}, {"镇江", "zhen jiang"}, {"郑州", "zheng zhou"},
    {"枝江", "zhi jiang"}, {"中山", "zhong shan"}, {"重庆", "chong qing"}, {"舟山", "zhou shan"},
    {"株洲", "zhu zhou"}, {"珠海", "zhu hai"}, {"淄博", "zi bo"}, {"自贡", "zi gong"}, {"遵化", "zun hua"},
  };
  return readings;
}

TEST(StationPinyin, EveryStationReadsAsReviewed) {
  const auto& table = StationPinyinTable();
  // Stops on a mismatch, because the loop uses the table's positions to index the name list and
  // would run past its end if the table were longer.
  ASSERT_EQ(table.size(), StationNames().size());
  // Together with the lookups in the loop, equal counts show that the reviewed map has no entry
  // left over for a station that is not in the list.
  EXPECT_EQ(ReviewedReadings().size(), StationNames().size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const StationPinyin& station = table[i];
    // Table and list run in parallel: row i of the one belongs to name i of the other.
    EXPECT_EQ(station.Name, StationNames()[i]);
    const auto reviewed = ReviewedReadings().find(std::string(station.Name));
    // Has to stop the test, since the next line dereferences the iterator.
    ASSERT_NE(reviewed, ReviewedReadings().end()) << station.Name;
    EXPECT_EQ(station.Syllables, reviewed->second) << station.Name;
  }
}

TEST(StationPinyin, FullPinyinAndInitialsFollowTheSyllables) {
  // Both calls must return the same table object, or the two iterators would not form a range.
  const auto station = std::find_if(StationPinyinTable().begin(), StationPinyinTable().end(),
                                    [](const StationPinyin& s) { return s.Name == "霍林郭勒"; });
  ASSERT_NE(station, StationPinyinTable().end());
  // The syllables are "huo lin guo le": Full joins them without the blanks, and Initials takes the
  // first letter of each.
  EXPECT_EQ(station->Full, "huolinguole");
  EXPECT_EQ(station->Initials, "hlgl");
}

// The names are compared as a sequence, so their order is part of the expectation. The ranking
// test uses the same type with the ranked order.
struct MatchCase {
  const char* typed;
  std::vector<std::string> names;
};

// Latin text is matched without regard to case or blanks, from the start of the full pinyin or of
// the initials: "chang" finds six stations by pinyin, "bj" finds two by initials. Chinese text may
// stand anywhere in the name, so "长" also finds 天长. Text that mixes the two, or holds a digit,
// finds nothing.
TEST(StationPinyin, TypedTextFindsStationsInListOrder) {
  const MatchCase cases[] = {
      {"beijing", {"北京"}},
      {"bei jing", {"北京"}},
      {"bj", {"宝鸡", "北京"}},
      {"BJ", {"宝鸡", "北京"}},
      {"  bj ", {"宝鸡", "北京"}},
      {"Changsha", {"长沙"}},
      {"chang", {"昌吉", "长春", "长沙", "长治", "常德", "常熟"}},
      {"长", {"长春", "长沙", "长治", "天长"}},
      {"北京", {"北京"}},
      {"xiamen", {"厦门"}},
      {"xm", {"厦门"}},
      {"cq", {"重庆"}},
      {"bengbu", {"蚌埠"}},
      {"lu an", {"六安"}},
      {"Ka Shi", {"喀什"}},
      {"hlgl", {"霍林郭勒"}},
      {"zzz", {}},
      {"北jing", {}},
      {"b1", {}},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(StationsMatching(c.typed), c.names) << c.typed;
}

// Blank text sets no condition, so the whole list comes back in its own order. StationTakenAsTyped
// treats the same text the other way and takes no station.
TEST(StationPinyin, BlankTextFindsEveryStation) {
  EXPECT_EQ(StationsMatching(""), StationNames());
  EXPECT_EQ(StationsMatching("  "), StationNames());
}

// Best match first: the name, names that start so, whole readings, pinyin, then initials that
// start so, names holding the text; capitals first among equals, then the list's order.
TEST(StationPinyin, StationsByMatchPutTheBestFirst) {
  // Both "bj" stations match by initials and 北京 moves ahead as a capital. For "chang" the capitals
  // 长春 and 长沙 pass 昌吉, and the others keep the list's order. For "长" the name 天长 comes last,
  // because it holds the character further on.
  const MatchCase cases[] = {
      {"bj", {"北京", "宝鸡"}},
      {"bei", {"北京", "北安", "北海", "北票"}},
      {"chang", {"长春", "长沙", "昌吉", "长治", "常德", "常熟"}},
      {"长", {"长春", "长沙", "长治", "天长"}},
      {"zzz", {}},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(StationsByMatch(c.typed), c.names) << c.typed;
  // Of many: 西安 is the whole reading, the others only start so; of the names holding 州 further
  // on, a capital comes first.
  EXPECT_EQ(StationsByMatch("xian").front(), "西安");
  // 霸州 and 沧州 hold 州 at the same place, but they are no capitals and so fall behind.
  EXPECT_EQ(StationsByMatch("州").front(), "福州");
  // The same stations as StationsMatching finds, only in another order.
  for (const char* typed : {"b", "zh", "长", "x", "  "}) {
    // Copies are sorted so that the comparison ignores rank yet still notices a station that is
    // lost or given twice.
    std::vector<std::string> ranked = StationsByMatch(typed);
    std::vector<std::string> listed = StationsMatching(typed);
    std::sort(ranked.begin(), ranked.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(ranked, listed) << typed;
  }
}

// An empty optional means the text was left alone, either because it fits nothing or because it
// fits several stations equally well.
struct TakenCase {
  const char* typed;
  std::optional<std::string> taken;
};

// A whole reading beats longer ones that begin with it: "xian" takes 西安 although 仙桃 (xian tao) and
// 咸宁 (xian ning) start the same. Part of a Chinese name is enough if one station holds it, so "尔滨"
// gives 哈尔滨, while "哈尔" is also in 齐齐哈尔 and gives nothing.
TEST(StationPinyin, TextTakesAStationOnlyWhenItNamesOneAlone) {
  const TakenCase cases[] = {
      {"beijing", "北京"}, {"bei jing", "北京"}, {"xian", "西安"}, {"sjz", "石家庄"}, {"北京", "北京"},
      {"尔滨", "哈尔滨"},  {"bj", std::nullopt}, {"哈尔", std::nullopt},             {"北京南", std::nullopt},
      {"", std::nullopt},  {"  ", std::nullopt}, {"zzz", std::nullopt},
  };
  for (const TakenCase& c : cases) EXPECT_EQ(StationTakenAsTyped(c.typed), c.taken) << c.typed;
}

// The kind decides which of the other two results is filled: a name for kListed and kByPinyin,
// candidates for kAmbiguous, and neither for kUnlisted.
struct ResolveCase {
  const char* typed;
  StationTextKind kind;
  std::string name;
  std::vector<std::string> candidates;
};

// Pinyin need not be complete if it leads to one station: "xiame" gives 厦门. "bei" stays ambiguous
// because four stations start so and none of them reads just bei. Chinese text has to equal a
// listed name once trimmed, which is stricter than StationTakenAsTyped, where part of a name can
// be enough.
TEST(StationPinyin, GivenTextResolvesToOneListedStationOrNone) {
  using enum StationTextKind;
  const ResolveCase cases[] = {
      {"北京", kListed, "北京", {}},
      {" 天长 ", kListed, "天长", {}},
      {"beijing", kByPinyin, "北京", {}},
      {"Bei Jing", kByPinyin, "北京", {}},
      {"gz", kByPinyin, "广州", {}},
      {"xiame", kByPinyin, "厦门", {}},
      // Several start so, one of them is the whole reading.
      {"xian", kByPinyin, "西安", {}},
      {"bj", kAmbiguous, "", {"宝鸡", "北京"}},
      {"bei", kAmbiguous, "", {"北安", "北海", "北京", "北票"}},
      // Chinese text is never completed: the service may know 北京南 or 京.
      {"北京南", kUnlisted, "", {}},
      {"京", kUnlisted, "", {}},
      {"zzz", kUnlisted, "", {}},
      {"g1", kUnlisted, "", {}},
  };
  for (const ResolveCase& c : cases) {
    const StationText resolved = ResolveStationText(c.typed);
    EXPECT_EQ(resolved.Kind, c.kind) << c.typed;
    EXPECT_EQ(resolved.Name, c.name) << c.typed;
    // The candidates keep the list's order, 宝鸡 before 北京; ranking them is left to whoever shows
    // them, as StationsByMatch does.
    EXPECT_EQ(resolved.Candidates, c.candidates) << c.typed;
  }
}

}  // namespace
}  // namespace morvane
