#pragma once

// The floating panel that carries the analysis tree, its expand switch and its close button, and
// builds the tree of a ticket list's rows. Holding a mouse button on its free area drags it around
// inside its parent; its hint shows over that free area only.

#include <QAbstractItemModel>
#include <QFrame>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/train_analysis.h"
#include "lists/text_rows.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTreeView;

namespace morvane {

// The number of a tree node's ancestors: 0 for a group, 1 for a category, 2 for a train.
int NodeLevel(const QModelIndex& node);

// The analysis tree behind its view: groups and categories as captions, trains as the rows of the
// ticket list they stand for, shown by their captions. Only the nodes on screen ever become
// QStrings, so that a tree of three million train nodes costs four bytes each here.
class AnalysisTreeModel final : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit AnalysisTreeModel(QObject* parent);

  // rows: the list rows the train nodes stand for, whose cell 0 is the caption a node shows.
  void SetTree(std::vector<AnalysisGroup> groups, std::shared_ptr<const TextRows> rows);
  void Clear();

  // The list row a train node stands for; -1 for a group or category node.
  int TrainRow(const QModelIndex& node) const;
  // A train node's caption in working text; empty for the other nodes.
  std::string_view TrainCaption(const QModelIndex& node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // A node's internal id names its parent: 0 for none (a group), 1 + g for group g, and
  // kFirstCategoryId + n for the n-th category counted across the groups.
  static constexpr quintptr kFirstCategoryId = 1 + 3;
  struct CategoryPlace {
    std::size_t group;
    std::size_t category;
  };
  // Where the category of a train node's id stands; nothing for another id.
  const CategoryPlace* PlaceOfId(quintptr id) const;
  const AnalysisCategory* CategoryOf(const QModelIndex& node) const;

  std::vector<AnalysisGroup> groups_;
  std::vector<QString> group_texts_;
  std::vector<std::vector<QString>> category_texts_;
  std::vector<quintptr> first_category_id_;     // of each group's category 0
  std::vector<CategoryPlace> category_places_;  // by id, from kFirstCategoryId on
  std::shared_ptr<const TextRows> rows_ = std::make_shared<const TextRows>();
};

class AnalysisPanelWidget final : public QFrame {
  Q_OBJECT

 public:
  // Runs one of the panel's handlers, so that a failure in it is reported as the window reports
  // its own.
  using HandlerRunner = std::function<void(const std::function<void()>&)>;

  // Builds the panel hidden, with its controls GroupBox6, TreeView1, CheckBox1 and Button4.
  AnalysisPanelWidget(QWidget* parent, HandlerRunner run);

  // The tree of these ticket-list rows (the caption, sub-items 2 and 3 are read), opened as the
  // expand switch says and scrolled to its top. The tree keeps the rows as long as it shows them.
  void ShowTrains(std::shared_ptr<const TextRows> rows);
  void Clear();

  // The caption (working text) of the train a node stands for; nothing for a group or category.
  std::optional<std::string> TrainOf(const QModelIndex& node) const;
  // Whether the tree's selected node is a train node.
  bool IsTrainChosen() const;
  // The captions (working text) of the trains under the tree's current node, in the tree's
  // order: the node's own train, or every train of a group or category; none without a node.
  std::vector<std::string> TrainsUnderCurrentNode() const;

  QTreeView* Tree() const { return TreeView1; }
  QCheckBox* ExpandSwitch() const { return CheckBox1; }
  QPushButton* CloseButton() const { return Button4; }

 signals:
  // The tree's current node changed, by the user or because a collapse hid it (then the collapsed
  // node that shows takes its place). An invalid node when the tree moved to none.
  void NodeChanged(const QModelIndex& node);
  // The tree's popup menu is wanted at this point of the screen.
  void MenuRequested(const QPoint& global);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CheckBox1Click();
  void Button4Click();
  void ApplyTreeExpansion();
  void ChooseVisibleTreeNode();  // after a collapse

  HandlerRunner run_;
  QGroupBox* GroupBox6 = nullptr;
  QTreeView* TreeView1 = nullptr;
  AnalysisTreeModel* tree_ = nullptr;  // TreeView1's model
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button4 = nullptr;
  bool dragging_ = false;
  QPoint grab_offset_;  // where the panel was taken hold of, in its own coordinates
};

}  // namespace morvane
