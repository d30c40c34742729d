/*
 * Checks RefuseUnstorable, which is given a dialog title, a list of fields (name, text, widget
 * name) and the text to check. It returns a message and the widget to focus for the first field
 * that holds a character that cannot be stored. The data rows check how the character appears in
 * brackets, and wholeMessage checks the full wording when there are two fields.
 */
#include "common/FieldRules.h"

#include <QTest>

// A refused character is named as the reader sees it: the whole character as typed, then its code.
class tst_FieldRules : public QObject
{
    Q_OBJECT
private slots:
    void unstorableCharacterIsNamedWhole_data();
    void unstorableCharacterIsNamedWhole();
    void wholeMessage();
};

void tst_FieldRules::unstorableCharacterIsNamedWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named"); // what stands in the brackets of the message
    QTest::newRow("emoji") << QStringLiteral("key \U0001F511") << QStringLiteral("\"\U0001F511\", U+1F511");
    QTest::newRow("emoji with a skin tone")
        << QStringLiteral("ok \U0001F44D\U0001F3FD!") << QStringLiteral("\"\U0001F44D\U0001F3FD\", U+1F44D");
    QTest::newRow("flag") << QStringLiteral("\U0001F1EB\U0001F1F7")
                          << QStringLiteral("\"\U0001F1EB\U0001F1F7\", U+1F1EB");
    // The quoted part is the letter together with its accent, but the code given is the accent's,
    // the code point that cannot be stored.
    QTest::newRow("letter with a combining accent")
        << QStringLiteral("cafe\u0301") << QStringLiteral("\"e\u0301\", U+0301");
    QTest::newRow("CJK after storable text")
        << QStringLiteral("Zürich \u6F22") << QStringLiteral("\"\u6F22\", U+6F22");
    // A character that cannot be printed is named only by its code, with no quoted part.
    QTest::newRow("undefined byte, not printable") << QStringLiteral("a\u0081b") << QStringLiteral("U+0081");
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + u'x' << QStringLiteral("U+D83D");
}

void tst_FieldRules::unstorableCharacterIsNamedWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    // The third argument is all the text to check; here it is the one field's text, so the focus
    // must go to that field's widget.
    const auto refused = RefuseUnstorable("Title", {{"notes", text, "NotesText"}}, text);
    QVERIFY(refused);
    const QString message = refused->message.text;
    QVERIFY2(message.contains(u'(' + named + u')'), qPrintable(message));
    QCOMPARE(refused->focus, QString("NotesText"));
}

void tst_FieldRules::wholeMessage()
{
    const QString text = QStringLiteral("pass\U0001F511word");
    // The checked text joins both fields with "~". The message and the focus still point at the
    // password field, the only one holding the refused character, so the refusal is traced back to
    // its field.
    const auto refused = RefuseUnstorable("New User",
        {{"user id", "dave", "UserIdText"}, {"password", text, "PasswordText"}}, "dave~" + text + "~");
    QVERIFY(refused);
    QCOMPARE(refused->message,
        (Message {"New User",
            QStringLiteral("The password contains a character that cannot be stored (\"\U0001F511\", "
                           "U+1F511). Please use only Western European (Windows-1252) characters.")}));
    QCOMPARE(refused->focus, QString("PasswordText"));
}

QTEST_GUILESS_MAIN(tst_FieldRules)
#include "tst_fieldrules.moc"
