// The calibration word and band-gap bits of the pic12f629 family, and the
// words a file does not hold: the command line keeps the chip's own unless
// asked. The virtual pic12f675 here left its factory trimmed otherwise than
// the usual 3480 / band-gap 10, so a kept value cannot be a default.

#include "clitestsupport.h"

namespace {

constexpr quint16 kOwnCalibration = 0x3455;
constexpr int kOwnBandGap = 1;               // bits 13..12 = 01
constexpr quint16 kOwnConfigWord = 0x11FF;   // erased, with the chip's band-gap bits

// A file with word 0 = 2805, configuration word 31A4 (band-gap 11), and
// optionally a word at 0x3FF.
QByteArray FileWith(std::optional<quint16> calibration, bool configWord = true)
{
    QByteArray file = HexRecord(0, WordBytes({0x2805}));
    if (calibration)
        file += HexRecord(2 * 0x3FF, WordBytes({*calibration}));
    if (configWord)
        file += HexRecord(0x400E, WordBytes({0x31A4}));
    return file + ":00000001FF\n";
}

struct CalibrationCase {
    const char* name;
    QStringList arguments;  // "in.hex" is the file
    QByteArray file;
    int exitCode;
    quint16 calibrationAfter;
    quint16 configAfter;
    const char* shown;      // a line expected on standard error, or ""
};

class Calibration : public CliFixture, public ::testing::WithParamInterface<CalibrationCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Commands, Calibration,
    ::testing::Values(
        CalibrationCase{"ProgramKeepsBoth", {"program", "in.hex"}, FileWith(std::nullopt), 0, kOwnCalibration, 0x11A4, ""},
        CalibrationCase{"ProgramLeavesTheFilesCalibrationWordOut", {"program", "in.hex"}, FileWith(0x34AA), 0,
                        kOwnCalibration, 0x11A4, "orsenk-cli: the file's word at 03FF is left out"},
        CalibrationCase{"ProgramWritesTheFilesWordWhenAsked", {"program", "in.hex", "--calibration"}, FileWith(0x34AA), 0,
                        0x34AA, 0x11A4, ""},
        CalibrationCase{"ProgramWritesTheFilesBandGapWhenAsked", {"program", "in.hex", "--band-gap"},
                        FileWith(std::nullopt), 0, kOwnCalibration, 0x31A4, ""},
        CalibrationCase{"ProgramWithoutAConfigurationWordLeavesTheChips", {"program", "in.hex"},
                        FileWith(std::nullopt, false), 0, kOwnCalibration, kOwnConfigWord,
                        "orsenk-cli: the file holds no configuration word: the chip's is left as it was"},
        CalibrationCase{"EraseProgramKeepsBoth", {"erase-program", "in.hex"}, FileWith(0x34AA), 0, kOwnCalibration,
                        0x11A4, ""},
        // The erase takes both with it; they go back as a step of the erase,
        // whatever the options leave out of the programming.
        CalibrationCase{"EraseProgramWithoutFlashKeepsBoth", {"erase-program", "in.hex", "--no-flash"},
                        FileWith(std::nullopt), 0, kOwnCalibration, 0x11A4, ""},
        CalibrationCase{"EraseProgramWithoutAConfigurationWord", {"erase-program", "in.hex"},
                        FileWith(std::nullopt, false), 0, kOwnCalibration, kOwnConfigWord,
                        "orsenk-cli: the file holds no configuration word: it is left erased, the band-gap bits kept"},
        CalibrationCase{"EraseProgramWithoutTheConfigurationWordAsked", {"erase-program", "in.hex", "--no-config"},
                        FileWith(std::nullopt), 0, kOwnCalibration, kOwnConfigWord,
                        "orsenk-cli: --no-config: the configuration word is left erased, the band-gap bits kept"},
        CalibrationCase{"EraseKeepsBoth", {"erase", "--yes"}, {}, 0, kOwnCalibration, kOwnConfigWord, ""},
        CalibrationCase{"VerifyComparesNeither", {"verify", "in.hex", "--no-eeprom"}, FileWith(0x3480), 1,
                        kOwnCalibration, kOwnConfigWord, "Ош. a2007 w11A4 r11FF"},
        CalibrationCase{"VerifyComparesTheWordWhenAsked", {"verify", "in.hex", "--calibration", "--no-config"},
                        FileWith(0x3480), 1, kOwnCalibration, kOwnConfigWord, "Ош. a03FF w3480 r3455"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(Calibration, KeepsTheChipsOwnUnlessAsked)
{
    const CalibrationCase& c = GetParam();
    writeState([](VirtualAdapter& adapter) {
        adapter.chip(ChipName(kPic12f675)).setFactoryCalibration(kOwnCalibration, kOwnBandGap);
    });
    writeFile(QStringLiteral("in.hex"), c.file);
    QStringList arguments = c.arguments;
    for (QString& argument : arguments) {
        if (argument == QStringLiteral("in.hex"))
            argument = path(argument);
    }
    const CliRun run = runCli(arguments + simArguments());

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (*c.shown != '\0') {
        EXPECT_TRUE(run.err.contains(ru(c.shown))) << run.err.toStdString();
    }
    VirtualAdapter after;
    loadState(after);
    EXPECT_EQ(after.chip(ChipName(kPic12f675)).programWord(0x3FF), c.calibrationAfter);
    EXPECT_EQ(after.chip(ChipName(kPic12f675)).configurationWord(), c.configAfter);
}

// A backup holds the chip's own calibration word, and verifies against it.
TEST_F(CliFixture, ReadTakesTheCalibrationWordIntoTheBackup)
{
    writeState([](VirtualAdapter& adapter) {
        adapter.chip(ChipName(kPic12f675)).setFactoryCalibration(kOwnCalibration, kOwnBandGap);
    });
    ASSERT_EQ(runCli(QStringList{QStringLiteral("read"), path(QStringLiteral("backup.hex"))} + simArguments()).exitCode, 0);
    const QByteArray backup = readFile(QStringLiteral("backup.hex"));
    EXPECT_TRUE(backup.contains(HexRecord(0x7F0, WordBytes({0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF,
                                                            kOwnCalibration}))));
    const CliRun verify = runCli(QStringList{QStringLiteral("verify"), path(QStringLiteral("backup.hex")),
                                             QStringLiteral("--calibration"), QStringLiteral("--band-gap")}
                                 + simArguments());
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
}

// ID words the file does not hold are neither written nor compared.
TEST_F(CliFixture, IdWordsNotInTheFileAreLeftAlone)
{
    writeState([](VirtualAdapter& adapter) {
        for (int n = 0; n < 4; ++n)
            adapter.chip(ChipName(kPic16f628a)).setConfigAreaWord(n, quint16(0x0A + n));
    });
    // ID word 0x2001 only.
    writeFile(QStringLiteral("in.hex"), HexRecord(0x4002, WordBytes({0x0007})) + ":00000001FF\n");
    const QStringList chip{QStringLiteral("-c"), QStringLiteral("pic16f628a")};
    ASSERT_EQ(runCli(QStringList{QStringLiteral("program"), path(QStringLiteral("in.hex"))} + chip + simArguments()).exitCode, 0);
    const CliRun verify = runCli(QStringList{QStringLiteral("verify"), path(QStringLiteral("in.hex"))} + chip + simArguments());
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    VirtualAdapter after;
    loadState(after);
    EXPECT_EQ(after.chip(ChipName(kPic16f628a)).configAreaWord(0), 0x0A);
    EXPECT_EQ(after.chip(ChipName(kPic16f628a)).configAreaWord(1), 0x07);
    EXPECT_EQ(after.chip(ChipName(kPic16f628a)).configAreaWord(2), 0x0C);
}

} // namespace
