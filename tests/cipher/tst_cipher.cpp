/*
 * Unit tests for a hex-text cipher layer: the AES_Hex block function, the hex codec and padding
 * helpers, the EncryptText and DecryptText record functions built on them, and the Win1252
 * character mapping. Each data-driven test has a _data slot that adds named rows and a matching
 * slot that fetches one row and compares. The tests fix behaviour on malformed input, such as odd
 * hex lengths, non-hex characters and bad padding counts, and pin known ciphertexts so that the
 * stored line format cannot drift.
 */
#include "cipher/AesHex.h"
#include "cipher/RecordCipher.h"
#include "cipher/Win1252.h"

#include <QTest>

class tst_Cipher : public QObject
{
    Q_OBJECT
private slots:
    void aesKnownAnswer();
    void aesRejectsWhatIsNotWholeHexBlocks();
    void codec_data();
    void codec();
    void officeWorkedExample();
    void lineLengths_data();
    void lineLengths();
    void roundTripsEveryByte();
    void equalRecordsGiveEqualLines();
    void damagedLinesDecipherToNothingUseful_data();
    void damagedLinesDecipherToNothingUseful();
    void win1252Controls();
};

void tst_Cipher::aesKnownAnswer()
{
    // FIPS-197, appendix C.1.
    const QByteArray key = "000102030405060708090a0b0c0d0e0f";
    QCOMPARE(AES_Hex("00112233445566778899aabbccddeeff", key, true), "69C4E0D86A7B0430D8CDB78070B4C55A");
    QCOMPARE(AES_Hex("69c4e0d86a7b0430d8cdb78070b4c55a", key, false), "00112233445566778899AABBCCDDEEFF");
}

void tst_Cipher::aesRejectsWhatIsNotWholeHexBlocks()
{
    // Input that is not whole 32-digit hex blocks is expected to come back as spaces of the same
    // length, so "XYZ" gives three spaces and empty gives empty.
    QCOMPARE(AES_Hex("XYZ", kRecordKey, false), "   ");
    QCOMPARE(AES_Hex("0011", kRecordKey, false), "    ");
    QCOMPARE(AES_Hex("", kRecordKey, false), "");
}

void tst_Cipher::codec_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hex of text") << "TextToHex"
                                 << "Office"
                                 << "4F6666696365";
    QTest::newRow("hex of e acute") << "TextToHex" << QString(QChar(0xE9)) << "E9";
    // The euro sign is expected to give byte 80 rather than its code point, because text is
    // converted through Windows-1252 before hex.
    QTest::newRow("hex of euro sign") << "TextToHex" << QString(QChar(0x20AC)) << "80";
    // The lone trailing digit 6 is dropped, so only 4F becomes text.
    QTest::newRow("odd digit ignored") << "HexToText"
                                       << "4F6"
                                       << "O";
    QTest::newRow("lower case hex") << "HexToText"
                                    << "4f66"
                                    << "Of";
    QTest::newRow("non-hex gives empty") << "HexToText"
                                         << "4G"
                                         << "";
    QTest::newRow("empty hex") << "HexToText"
                               << ""
                               << "";
    // Padding always adds 1 to 16 bytes, each holding the pad count; empty input gets sixteen 0x10
    // bytes.
    QTest::newRow("pad empty: a whole block") << "PadHex"
                                              << "" << QString("10").repeated(16);
    QTest::newRow("pad 15 bytes: one byte")
        << "PadHex" << QString("41").repeated(15) << QString("41").repeated(15) + "01";
    QTest::newRow("pad 16 bytes: a second block")
        << "PadHex" << QString("41").repeated(16) << QString("41").repeated(16) + QString("10").repeated(16);
    QTest::newRow("unpad") << "UnpadHex"
                           << "4F0303"
                              "03"
                           << "4F";
    QTest::newRow("unpad lower case") << "UnpadHex"
                                      << "4F0a0a0a0a0a0a0a0a0a0a"
                                      << "4F";
    // A final count of 00 or above 16 is not treated as padding, so the text is returned
    // unchanged.
    QTest::newRow("unpad 00 strips nothing") << "UnpadHex"
                                             << "4F00"
                                             << "4F00";
    QTest::newRow("unpad above 16 strips nothing") << "UnpadHex"
                                                   << "4F11"
                                                   << "4F11";
    // The count 0x0F asks for 15 bytes, but the text holds only one, so the result is empty.
    QTest::newRow("unpad count beyond the text") << "UnpadHex"
                                                 << "0F"
                                                 << "";
}

void tst_Cipher::codec()
{
    QFETCH(QString, op);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QString actual;
    // Any op other than the first three falls through to UnpadHex.
    if (op == "TextToHex")
        actual = TextToHex(input);
    else if (op == "HexToText")
        actual = HexToText(input);
    else if (op == "PadHex")
        actual = PadHex(input, kBlockBytes);
    else
        actual = UnpadHex(input, kBlockBytes);
    QCOMPARE(actual, expected);
}

void tst_Cipher::officeWorkedExample()
{
    // "Office" is 6 bytes, so 10 bytes of value 0x0A fill the 16-byte block.
    QCOMPARE(PadHex(TextToHex(u"Office"), 16), "4F66666963650A0A0A0A0A0A0A0A0A0A");
    const QByteArray line = EncryptText(u"Office");
    QCOMPARE(line, AES_Hex("4F66666963650A0A0A0A0A0A0A0A0A0A", kRecordKey, true));
    QCOMPARE(DecryptText(line), "Office");
    // The same block enciphered by the openssl command line tool with the record key.
    QCOMPARE(line, "822592096AC1D0CC469059291674E429");
    QVERIFY(IsHexText(QString::fromLatin1(line)));
    QVERIFY(IsHexText(u"abcdefABCDEF0123456789"));
    QVERIFY(IsHexText(u""));
    QVERIFY(!IsHexText(u"12 4"));
}

void tst_Cipher::lineLengths_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("digits");
    QTest::newRow("empty") << 0 << 32;
    QTest::newRow("15") << 15 << 32;
    QTest::newRow("16") << 16 << 64;
    // The expected size assumes the limit leaves room for a full extra padding block, as the
    // 16-character row does.
    QTest::newRow("limit") << int(kMaxRecordChars) << int(kMaxRecordChars) * 2 + 32;
}

void tst_Cipher::lineLengths()
{
    QFETCH(int, chars);
    QFETCH(int, digits);
    const QString text(chars, QLatin1Char('a'));
    const QByteArray line = EncryptText(text);
    QCOMPARE(line.size(), digits);
    QCOMPARE(DecryptText(line), text);
    // Decryption is expected to accept lower-case hex as well.
    QCOMPARE(DecryptText(line.toLower()), text);
}

void tst_Cipher::roundTripsEveryByte()
{
    QByteArray all;
    // Byte 0 is left out of the round trip.
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    const QString text = Win1252::decode(all);
    QCOMPARE(Win1252::encode(text), all);
    const QByteArray line = EncryptText(text);
    QCOMPARE(line.size(), 2 * 256); // 255 bytes, one of padding: every character is one byte
    QCOMPARE(DecryptText(line), text);
    QCOMPARE(TextToHex(QString(QChar(0xE9))), "E9");
}

void tst_Cipher::equalRecordsGiveEqualLines()
{
    // The same record is expected to give the same line every time, so the cipher uses no random
    // per-line value.
    QCOMPARE(EncryptText(u"carol~pw~"), EncryptText(u"carol~pw~"));
    // Changing the case of a single letter is expected to change the line.
    QVERIFY(EncryptText(u"carol~pw~") != EncryptText(u"carol~pW~"));
}

void tst_Cipher::damagedLinesDecipherToNothingUseful_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not hex") << QByteArray("this is not a cipher line at all");
    QTest::newRow("odd length") << EncryptText(u"a~b~").chopped(1);
    QTest::newRow("not whole blocks") << EncryptText(u"a~b~").chopped(2);
    QTest::newRow("binary") << QByteArray("\x00\xff\x10\x80", 4);
}

void tst_Cipher::damagedLinesDecipherToNothingUseful()
{
    QFETCH(QByteArray, line);
    // Every damaged line is expected to give a null QString rather than partial text.
    QCOMPARE(DecryptText(line), QString());
}

void tst_Cipher::win1252Controls()
{
    QCOMPARE(Win1252::byteFor(QChar(0x20AC)), 0x80);
    // The check below shows that such a character is not counted as encodable text.
    QCOMPARE(Win1252::byteFor(QChar(0x0081)), 0x81); // undefined in Windows-1252: kept, but not typeable
    QVERIFY(!Win1252::isCharacter(QChar(0x0081)));
    QCOMPARE(Win1252::byteFor(QChar(0x4E2D)), -1);
    // The result is the index of the first character with no byte, here 2.
    QCOMPARE(Win1252::firstUnencodable(u"ab\u4E2Dc"), 2);
    // Characters with no byte are written as a question mark.
    QCOMPARE(Win1252::encode(u"a\u4E2D"), "a?");
}

// No QApplication is created, since these tests need no event loop.
QTEST_APPLESS_MAIN(tst_Cipher)
#include "tst_cipher.moc"
