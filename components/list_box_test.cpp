#include "components/list_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTableView>
#include <string>
#include <vector>

namespace components {
namespace {

class ListBoxTest : public testing::Test {
 protected:
  TForm form_;
  TListBox list_{form_};
};

TEST_F(ListBoxTest, AppendsAndShowsDecodedRows) {
  list_.AddItem("primo");
  list_.AddItems(containers::PackedStrings{"citt\xe0",
                                           "\x93"
                                           "citato\x94"});
  list_.AddItems(containers::PackedStrings{});
  EXPECT_EQ(list_.Items().ToVector(), (std::vector<std::string>{"primo", "citt\xe0",
                                                                "\x93"
                                                                "citato\x94"}));
  QAbstractItemModel* model = list_.View()->model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->index(1, 0).data().toString(), QString::fromUtf8("città"));
  EXPECT_EQ(model->index(2, 0).data().toString(), QString::fromUtf8("“citato”"));
  EXPECT_EQ(list_.View()->rowHeight(2), 13);
  EXPECT_EQ(list_.View()->selectionMode(), QAbstractItemView::SingleSelection);
}

}  // namespace
}  // namespace components
