/*
 * Keeps the station names as one comma text and serves it both whole and cut into a list.
 * StationNames cuts the text on its first call and hands out the same vector afterwards, so
 * callers may hold references to the names instead of copying them.
 */
#include "queries/station_list.h"

namespace morvane {

namespace {

// Stored as one comma text, in nine pieces to keep the lines readable.
constexpr std::string_view kStationListText =
    "阿克苏,安达,安陆,安庆,安阳,鞍山,霸州,白山,白银,蚌埠,包头,宝鸡,保定,北安,北海,北京,北票,本溪,沧州,昌吉,长春,长沙,长治,常德,常熟,郴州,成都,承德,赤壁,赤峰,滁州,楚雄,慈溪,大安,大连,"
    "大庆,大同,丹东,儋州,当阳,德兴,德阳,定州,东莞,东营,都江堰,峨眉山,鄂尔多斯,鄂州,防城港,肥城,汾阳,奉化,佛山,福安,福州,抚顺,阜新,富锦,高邮,个旧,广安,广汉,广水,广元,广州,贵阳,"
    "桂林,桂平,哈尔滨,海城,海口,海门,海宁,邯郸,汉中,杭州,合肥,和田,菏泽,鹤壁,鹤岗,黑河,衡水,衡阳,侯马,呼和浩特,湖州,华阴,华蓥,淮安,淮北,淮南,黄冈,黄山,惠州,霍林郭勒,鸡西,吉林,"
    "吉首,集宁,济南,冀州,嘉兴,简阳,江津,江门,江阴,江油,胶南,焦作,金昌,锦州,晋城,荆门,荆州,景德镇,喀什,开封,开平,开原,凯里,克拉玛依,奎屯,昆明,昆山,拉萨,莱芜,莱阳,兰州,廊坊,老河口,乐山,"
    "耒阳,醴陵,丽水,利川,连云港,辽源,聊城,林州,临河,凌海,凌源,柳州,六安,六盘水,龙井,娄底,泸州,潞西,洛阳,漯河,马鞍山,茂名,密山,绵阳,明光,牡丹江,南昌,南京,南宁,南平,南通,南阳,宁波,攀枝花,"
    "平顶山,平凉,萍乡,莆田,濮阳,七台河,齐齐哈尔,潜江,钦州,秦皇岛,青岛,青铜峡,琼海,曲靖,泉州,日照,瑞安,瑞金,三门峡,三明,三亚,汕头,汕尾,商洛,上海,韶关,韶山,绍兴,深圳,沈阳,十堰,什邡,"
    "石河子,石家庄,石首,顺德,朔州,松滋,苏州,宿州,绥芬河,随州,遂宁,台州,太原,泰安,唐山,天长,天津,天水,铁法,铁力,铁岭,通化,铜川,铜陵,瓦房店,万源,威海,潍坊,卫辉,温州,乌鲁木齐,梧州,武汉,"
    "武穴,西安,西昌,西宁,锡林浩特,厦门,仙桃,咸宁,湘潭,孝感,辛集,新会,新泰,新乡,新沂,新余,信阳,兴城,兴化,邢台,烟台,延安,延吉,盐城,扬中,扬州,阳江,阳泉,伊春,仪征,宜宾,宜昌,义马,义乌,益阳,"
    "银川,应城,鹰潭,营口,永康,永州,榆林,玉林,岳阳,运城,枣庄,湛江,张家港,张家界,张家口,樟树,镇江,郑州,枝江,中山,重庆,舟山,株洲,珠海,淄博,自贡,遵化";

// Empty pieces are dropped: "A,,B," gives A and B, and an empty text gives no names. No multi-byte
// UTF-8 character holds the comma's byte, so a name is never cut inside a character.
std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    if (end > start) names.emplace_back(text.substr(start, end - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return names;
}

}  // namespace

std::string_view StationListText() { return kStationListText; }

// C++ sets up the static once even when several threads make the first call together.
const std::vector<std::string>& StationNames() {
  static const std::vector<std::string> names = SplitNames(kStationListText);
  return names;
}

}  // namespace morvane
