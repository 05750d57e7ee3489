// The station boxes offer the stations found by name, full pinyin or initials as the user types,
// and take one only when the user chooses it.

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QLineEdit>

#include "main_window_fixture.h"
#include "widgets/station_completion_widget.h"

namespace morvane::test {
namespace {

class StationCompletionTest : public MainWindowTest {
 protected:
  QComboBox* Box(const char* name) const { return Find<QComboBox>(name); }
  StationCompletion* Completion(const char* box) const {
    auto* completion = Box(box)->findChild<StationCompletion*>();
    EXPECT_NE(completion, nullptr) << box;
    return completion;
  }

  // As typed on the keyboard, Latin letters by key and Chinese through the input method.
  void Type(const char* box, const QString& text) {
    QLineEdit* edit = Box(box)->lineEdit();
    edit->setFocus();
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, c.toLatin1());
      } else {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(edit, &commit);
      }
    }
  }
};

struct CompletionCase {
  const char* typed;
  const char* offered;  // joined by blanks; empty: no drop-down
};

TEST_F(StationCompletionTest, TypingOffersTheStationsFoundWithoutTakingOne) {
  const CompletionCase cases[] = {
      {"beijing", "北京"},
      {"bei jing", "北京"},
      {"bj", "宝鸡 北京"},
      {"BJ", "宝鸡 北京"},
      {"ChangSha", "长沙"},
      {"cq", "重庆"},
      {"长", "长春 长沙 长治 天长"},
      {"zzz", ""},
  };
  for (const char* box : {"ComboBox2", "ComboBox3"}) {
    for (const CompletionCase& c : cases) {
      Box(box)->setEditText(QString());
      Type(box, U(c.typed));
      EXPECT_EQ(Completion(box)->Offered().join(u' '), U(c.offered)) << box << " " << c.typed;
      EXPECT_EQ(Completion(box)->popup()->isVisible(), *c.offered != '\0') << box << " " << c.typed;
      EXPECT_FALSE(Completion(box)->popup()->currentIndex().isValid()) << c.typed;
      EXPECT_EQ(Box(box)->currentText(), U(c.typed)) << box;  // nothing filled in on its own
      QTest::keyClick(Completion(box)->popup(), Qt::Key_Escape);
    }
  }
  EXPECT_TRUE(form_->isVisible());  // Esc closed the drop-down, not the window
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(StationCompletionTest, EnterOnAChosenStationTakesIt) {
  Type("ComboBox2", U("bj"));
  QAbstractItemView* popup = Completion("ComboBox2")->popup();
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(Box("ComboBox2")->currentText(), U("北京"));
  EXPECT_FALSE(popup->isVisible());
  // The Enter that chose the station started no query.
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(StationCompletionTest, TabLeavesTheBoxWithWhatWasTyped) {
  Type("ComboBox2", U("bj"));
  // As a user sees it first: on a desktop the drop-down's showing settles before the next key.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Completion("ComboBox2")->popup()));
  QCoreApplication::processEvents();
  QTest::keyClick(Completion("ComboBox2")->popup(), Qt::Key_Tab);
  EXPECT_FALSE(Completion("ComboBox2")->popup()->isVisible());
  EXPECT_EQ(Box("ComboBox2")->currentText(), U("bj"));
  EXPECT_EVENTUALLY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Box("ComboBox3")));
}

TEST_F(StationCompletionTest, AClickOnAStationTakesIt) {
  Type("ComboBox3", U("chang"));
  QAbstractItemView* popup = Completion("ComboBox3")->popup();
  ASSERT_TRUE(popup->isVisible());
  const QModelIndex changsha = popup->model()->index(2, 0);
  ASSERT_EQ(changsha.data().toString(), U("长沙"));
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(changsha).center());
  EXPECT_EQ(Box("ComboBox3")->currentText(), U("长沙"));
}

TEST_F(StationCompletionTest, TextSetByTheProgramOffersNothing) {
  Box("ComboBox2")->setEditText(U("bj"));
  EXPECT_FALSE(Completion("ComboBox2")->popup()->isVisible());
  EXPECT_EQ(Box("ComboBox2")->currentText(), U("bj"));
}

}  // namespace
}  // namespace morvane::test
