#include "programmer/editor/imagetablemodel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class ImageTableModelTest : public ::testing::Test {
protected:
    MemoryImage image;
    ImageTableModel flash{&image, ImagePart::Flash};
    ImageTableModel eeprom{&image, ImagePart::Eeprom};
    ImageTableModel config{&image, ImagePart::Config};
};

TEST_F(ImageTableModelTest, GridsHaveTheImagesShape)
{
    EXPECT_EQ(flash.columnCount(), 9);
    EXPECT_EQ(flash.rowCount(), 1024);
    EXPECT_EQ(eeprom.columnCount(), 17);
    EXPECT_EQ(eeprom.rowCount(), 16);
    EXPECT_EQ(config.columnCount(), 9);
    EXPECT_EQ(config.rowCount(), 1);
}

TEST_F(ImageTableModelTest, ColumnZeroShowsTheRowAddressAndCannotBeEditedOrSelected)
{
    EXPECT_EQ(flash.index(1023, 0).data().toString(), "1FF8");
    EXPECT_EQ(eeprom.index(15, 0).data().toString(), "F0");
    EXPECT_EQ(config.index(0, 0).data().toString(), "2000");
    EXPECT_EQ(flash.flags(flash.index(3, 0)), Qt::ItemIsEnabled);
    EXPECT_FALSE(flash.setData(flash.index(3, 0), QStringLiteral("1234")));
    EXPECT_EQ(flash.index(3, 0).data().toString(), "0018");
    EXPECT_TRUE(flash.flags(flash.index(3, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(flash.flags(flash.index(3, 1)) & Qt::ItemIsSelectable);
}

TEST_F(ImageTableModelTest, DataCellsMapToImageAddresses)
{
    struct Case {
        ImageTableModel* model;
        int column;
        int row;
        int cell;
    };
    const Case cases[] = {
        {&flash, 1, 0, 0},        {&flash, 8, 0, 7},     {&flash, 1, 1, 8},
        {&flash, 8, 1023, 0x1FFF}, {&eeprom, 16, 15, 0xFF}, {&eeprom, 1, 1, 0x10},
        {&config, 8, 0, 7},
    };
    for (const Case& c : cases) {
        const ImagePart part = c.model->Part();
        image.SetCell(part, c.cell, QStringLiteral("ab"));
        EXPECT_EQ(c.model->CellIndexAt(c.column, c.row), c.cell);
        EXPECT_EQ(c.model->index(c.row, c.column).data().toString(), "ab");
        EXPECT_EQ(c.model->IndexOfCell(c.cell), c.model->index(c.row, c.column));
    }
    EXPECT_EQ(flash.CellIndexAt(0, 0), -1);
    EXPECT_EQ(flash.CellIndexAt(9, 0), -1);
    EXPECT_EQ(eeprom.CellIndexAt(1, 16), -1);
    EXPECT_FALSE(config.IndexOfCell(8).isValid());
}

TEST_F(ImageTableModelTest, DataCellsArePaintedInTheirPartsOriginColour)
{
    const QColor black = ImageTableModel::ForegroundOf(OriginColour::Black);
    QSignalSpy spy(&eeprom, &QAbstractItemModel::dataChanged);
    image.SetOrigin(ImagePart::Eeprom, OriginColour::Blue);
    EXPECT_EQ(eeprom.index(4, 7).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(flash.index(4, 7).data(Qt::ForegroundRole).value<QColor>(), black);
    EXPECT_FALSE(eeprom.index(4, 0).data(Qt::ForegroundRole).isValid());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(2).value<QList<int>>().contains(Qt::ForegroundRole));
}

TEST_F(ImageTableModelTest, EditingStoresTheTextThenReportsItForTheWindowsRules)
{
    QString seenInImage;
    QObject::connect(&flash, &ImageTableModel::cellEdited, [&](int, int, const QString&) {
        seenInImage = image.FlashCell(0x1FFF);
    });
    QSignalSpy spy(&flash, &ImageTableModel::cellEdited);
    image.SetOrigin(ImagePart::Flash, OriginColour::Blue);
    ASSERT_TRUE(flash.setData(flash.index(1023, 8), QStringLiteral("12345")));
    EXPECT_EQ(seenInImage, "12345");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 8);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1023);
    EXPECT_EQ(spy.at(0).at(2).toString(), "12345");
    EXPECT_EQ(image.Origin(ImagePart::Flash), OriginColour::Blue); // editing keeps the colour
}

TEST_F(ImageTableModelTest, ChangesReachTheViewsAsFewSignals)
{
    QSignalSpy spy(&flash, &QAbstractItemModel::dataChanged);
    image.SetFlashCell(0x0A, QStringLiteral("0000"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toModelIndex(), flash.index(1, 3));
    EXPECT_EQ(spy.at(0).at(1).toModelIndex(), flash.index(1, 3));

    image.ClearFlashImage();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toModelIndex(), flash.index(0, 1));
    EXPECT_EQ(spy.at(1).at(1).toModelIndex(), flash.index(1023, 8));

    image.SetBulkNotifyInterval(std::chrono::hours(1));
    {
        ImageBulkUpdate bulk(image);
        for (int w = 0; w < MemoryImage::kFlashWords; ++w)
            image.SetFlashCell(w, QStringLiteral("0000"));
    }
    EXPECT_EQ(spy.count(), 3);
}

} // namespace
