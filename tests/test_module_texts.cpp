// The three-language text table: complete, the given Chinese texts intact,
// and ModuleText() reading the column LanguageIndex names.
#include "app/module_texts.h"

#include <QtTest>

class TestModuleTexts : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { LanguageIndex = 0; }

    void everyCellFilled()
    {
        for (int row = 0; row < ModuleTextRowCount; ++row)
            for (int column = 0; column < 3; ++column) {
                QVERIFY2(ModuleTexts[row][column] != nullptr, qPrintable(QStringLiteral("row %1").arg(row)));
                QVERIFY2(!ModuleTextIn(row, column).isEmpty(),
                         qPrintable(QStringLiteral("row %1 column %2 is empty").arg(row).arg(column)));
            }
    }

    void givenChinese_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("simplified");
        QTest::addColumn<QString>("traditional");
        auto add = [](int row, const char* sc, const char* tc) {
            QTest::addRow("row %d", row) << row << QString::fromUtf8(sc) << QString::fromUtf8(tc);
        };
        add(4, "语言(&Language)", "語言(&Language)");
        add(8, "关于", "關於");
        add(10, "&Simplified Chinese(简体)", "&Traditional Chinese(繁體)");
        add(16, "指令错误!", "指令錯誤!");
        add(17, "指令完成.", "指令完成.");
        add(57, "连接阜关闭", "連接阜關閉");
        add(58, "连接阜开启", "連接阜開啟");
        add(196, "Log", "進出資料");
        add(371, "本机DB连线成功", "本機DB連線成功");
        add(373, "DB连线失败", "DB連線失敗");
    }
    void givenChinese()
    {
        QFETCH(int, row);
        QFETCH(QString, simplified);
        QFETCH(QString, traditional);
        QCOMPARE(ModuleTextIn(row, 1), simplified);
        QCOMPARE(ModuleTextIn(row, 2), traditional);
    }

    void sameInAllLanguages()
    {
        for (int row : {0, 126, 416, 419, 423, 424}) {
            QCOMPARE(ModuleTextIn(row, 1), ModuleTextIn(row, 0));
            QCOMPARE(ModuleTextIn(row, 2), ModuleTextIn(row, 0));
        }
    }

    void englishInSimplifiedColumn()
    {
        for (int row : {11, 196, 420})
            QCOMPARE(ModuleTextIn(row, 1), ModuleTextIn(row, 0));
    }

    void followsLanguageIndex()
    {
        for (quint32 language : {0u, 1u, 2u}) {
            LanguageIndex = language;
            for (int row : {0, 5, 11, 447})
                QCOMPARE(ModuleText(row), QString::fromUtf8(ModuleTexts[row][language]));
        }
        LanguageIndex = 2;
        QCOMPARE(ModuleText(5), QString::fromUtf8("檔案(&F)"));
    }

    void outOfRangeIsEmpty()
    {
        for (quint32 language : {0u, 1u, 2u}) {
            LanguageIndex = language;
            QVERIFY(ModuleText(-1).isEmpty());
            QVERIFY(ModuleText(ModuleTextRowCount).isEmpty());
        }
        QVERIFY(ModuleTextIn(0, -1).isEmpty());
        QVERIFY(ModuleTextIn(0, 3).isEmpty());
        QVERIFY(!ModuleTextIn(ModuleTextRowCount - 1, 2).isEmpty());
    }
};

QTEST_MAIN(TestModuleTexts)
#include "test_module_texts.moc"
