#include "app/control_names.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <span>

#include "lists/links.h"
#include "platform/qt_text.h"

namespace morvane {

namespace {

struct ControlName {
  const char* object;
  const char* name;
  const char* description;  // may hold %1 to %3: the keys of the fares, timetable and watch commands
  const char* label = nullptr;  // the label that stands before it, if any
};

// The first of the window's own controls of that name: a window it owns (the timetable window,
// the watch list) has controls of the same names.
QWidget* OwnControl(QWidget& window, const char* object) {
  for (QWidget* control : window.findChildren<QWidget*>(QString::fromLatin1(object))) {
    if (control->window() == &window) return control;
  }
  return nullptr;
}

void NameControls(QWidget& window, std::span<const ControlName> names) {
  for (const ControlName& entry : names) {
    QWidget* control = OwnControl(window, entry.object);
    if (control == nullptr) continue;  // the window tests name every control that must be here
    const QString name = Text(entry.name);
    const QString description = Text(entry.description)
                                    .replace(Text("%1"), Text(kFaresKey))
                                    .replace(Text("%2"), Text(kTimetableKey))
                                    .replace(Text("%3"), Text(kWatchKey));
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
    // An editable box's line edit is what a screen reader may meet first.
    if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->lineEdit() != nullptr) {
      box->lineEdit()->setAccessibleName(name);
      box->lineEdit()->setAccessibleDescription(description);
    }
    if (entry.label != nullptr) {
      if (auto* label = qobject_cast<QLabel*>(OwnControl(window, entry.label))) label->setBuddy(control);
    }
  }
}

constexpr ControlName kMainWindow[] = {
    {"ComboBox1", "查询日期", "余票查询的日期：今天及其后 14 天", "Label3"},
    {"ComboBox2", "发站", "出发车站：可输入站名、全拼或首字母，再从弹出的列表中选择", "Label1"},
    {"ComboBox3", "到站", "到达车站：可输入站名、全拼或首字母，再从弹出的列表中选择", "Label2"},
    {"Button1", "查询余票", "查询所选日期从发站到到站的余票（Enter）"},
    {"Button2", "关闭", "关闭程序；查询进行中时放弃这次查询（Esc）"},
    {"ListView1", "余票信息",
     "各车次的余票，单击列标题排序。右键菜单：查询票价 %1，列车时刻查询 %2，有票提醒 %3，复制 Ctrl+C"},
    {"ListView2", "票价信息", "所选车次的票价。右键菜单：复制 Ctrl+C"},
    {"ListView3", "代售点", "代售点的名称、地址、营业时间和窗口数量，单击列标题排序。右键菜单：全选，复制 Ctrl+C，地图搜索"},
    {"ComboBox4", "代售点省份", "选择省份，城市框随即列出该省的城市"},
    {"ComboBox5", "代售点城市", "选择要查询代售点的城市"},
    {"Edit1", "代售点地址筛选", "只列出地址中包含这段文字的代售点"},
    {"Button3", "查询代售点", "查询所选城市中地址包含筛选文字的代售点"},
    {"TreeView1", "车次分析",
     "按车次类型和发车、到达时段分组的车次，选中车次即在余票列表中选中它。右键菜单：查询票价 %1，列车时刻查询 %2，有票提醒 %3"},
    {"Panel1", "车次分析面板", "可按住左键拖动的车次分析面板"},
    {"CheckBox1", "全部展开", "展开车次分析中的所有分组"},
    {"Button4", "关闭车次分析", "隐藏车次分析面板"},
    {"RequestProgress", "查询进度", "一次要向服务查询多次时，已完成的查询数和总数；按 Esc 取消"},
    {"DayCells", "多日余票",
     "今天及其后 14 天每天有票的车次数（多日余票 Ctrl+D 查询，统计的席别在多日余票菜单中选择）。"
     "蓝：半数及以上车次有票，黄：不到半数，红：没有车次有票，灰：未查询或查询失败；"
     "左右方向键选择日期，Enter 或单击在余票列表中显示这一天"},
};

constexpr ControlName kTimetableWindow[] = {
    {"Edit1", "车次", "要查询时刻的车次，如 G1"},
    {"Button2", "查询时刻", "查询该车次的停靠站和时刻（Enter）"},
    {"Button1", "关闭", "关闭列车时刻窗口；查询进行中时放弃这次查询（Esc）"},
    {"ListView1", "列车时刻", "该车次各停靠站的到达和开车时间、停留、运行时间与里程。右键菜单：全选，复制 Ctrl+C"},
};

constexpr ControlName kWatchList[] = {
    {"WatchTable", "有票提醒列表", "每个提醒的日期、发站、到站、车次、席别、状态和查询时间；选中一行后可暂停、继续或删除"},
    {"WatchPause", "暂停提醒", "暂停所选提醒的查询"},
    {"WatchResume", "继续提醒", "继续所选提醒的查询，并立即查询一次"},
    {"WatchRemove", "删除提醒", "删除所选的提醒"},
};

}  // namespace

void NameMainWindowControls(QWidget& window) { NameControls(window, kMainWindow); }
void NameTimetableWindowControls(QWidget& window) { NameControls(window, kTimetableWindow); }
void NameWatchListControls(QWidget& window) { NameControls(window, kWatchList); }

}  // namespace morvane
