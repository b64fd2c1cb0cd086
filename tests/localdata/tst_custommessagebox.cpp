/*
 * Exercises the static show functions of CustomMessageBox with their sources of answers: a list
 * given to setTestAnswers(), a script file named by TB_MSGBOX_SCRIPT, and a real modal box when
 * neither is there. init() points the environment at absent files and cleanup() drops the list, so
 * no test inherits answers from another. The tests that want the real box unset the script
 * variable and answer from a timer, because the show call blocks until a button is clicked.
 */
#include "custommessagebox.h"
#include "languageutilities.h"

#include <QApplication>
#include <QAbstractButton>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

// Every test runs with $TB_MSGBOX_SCRIPT and $TB_MSGBOX_LOG pointing into its
// own temporary folder, so a box that slipped past the seam would be answered
// Ok rather than block; the tests below check each source of answers.
class TestCustomMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath("msgbox.log");
        m_script = m_dir.filePath("answers");
        qputenv("TB_MSGBOX_LOG", m_log.toUtf8());
        qputenv("TB_MSGBOX_SCRIPT", m_script.toUtf8());
        // The temporary folder lives as long as the test object, so a log or script written by the
        // previous test would still be here.
        QFile::remove(m_log);
        QFile::remove(m_script);
    }
    void cleanup() { CustomMessageBox::clearTestAnswers(); }

    void providerAnswersInOrderThenOk()
    {
        // The list is used up in call order: Cancel, then No. The third call finds it empty and
        // gets Ok.
        CustomMessageBox::setTestAnswers({QMessageBox::Cancel, QMessageBox::No});
        LanguageUtilities* lang = LanguageUtilities::instance();
        QCOMPARE(CustomMessageBox::showWarning(lang, nullptr, "t", "x",
                                               QMessageBox::Ok | QMessageBox::Cancel),
                 QMessageBox::Cancel);
        QCOMPARE(CustomMessageBox::showQuestion(lang, nullptr, "t", "x",
                                                QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QCOMPARE(CustomMessageBox::showError(lang, nullptr, "t", "x", QMessageBox::Ok),
                 QMessageBox::Ok);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void scriptAnswersAndLogLines()
    {
        QFile script(m_script);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The blank line is skipped and "yes" matches without regard to case, so the first two
        // calls get Cancel and Yes. The last two find no line left and get Ok.
        script.write("Cancel\n\nyes\n");
        script.close();

        LanguageUtilities* lang = LanguageUtilities::instance();
        QCOMPARE(CustomMessageBox::showInformation(lang, nullptr, "Tips", "line1\r\nline2 | more",
                                                   QMessageBox::Ok | QMessageBox::Cancel),
                 QMessageBox::Cancel);
        QCOMPARE(CustomMessageBox::showQuestion(lang, nullptr, "场景", "切换？",
                                                QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::Yes);
        QCOMPARE(CustomMessageBox::showCritical(lang, nullptr, "Error", "a\\b"), QMessageBox::Ok);
        QCOMPARE(CustomMessageBox::showWarning(lang, nullptr, "Warning", "w"), QMessageBox::Ok);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());

        QFile log(m_log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        // Each call is one line of kind, title, text and offered buttons. Line breaks become \r
        // and \n, and a bar or backslash inside a text gets a backslash before it, so the fields
        // can still be told apart. Calls that name no buttons are logged with Ok.
        QCOMPARE(lines, (QStringList{
                            "information|Tips|line1\\r\\nline2 \\| more|Ok,Cancel",
                            "question|场景|切换？|Yes,No",
                            "critical|Error|a\\\\b|Ok",
                            "warning|Warning|w|Ok",
                        }));
    }

    void providerTakesOverFromScript()
    {
        QFile script(m_script);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("Cancel\n");
        script.close();
        // The script still offers Cancel, so getting Yes shows that the list wins over the file.
        CustomMessageBox::setTestAnswers({QMessageBox::Yes});
        QCOMPARE(CustomMessageBox::showQuestion(nullptr, nullptr, "t", "x"), QMessageBox::Yes);
    }

    void withoutSeamShowsTranslatedButtons()
    {
        qunsetenv("TB_MSGBOX_SCRIPT");
        QStringList texts;
        // The timer has to be set before the show call. It fires once the box runs its own event
        // loop, when the box is the active modal widget, and its click lets the blocked call
        // return.
        QTimer::singleShot(0, this, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons())
                texts << b->text();
            box->button(QMessageBox::Cancel)->click();
        });
        QCOMPARE(CustomMessageBox::showWarning(nullptr, nullptr, "t", "x",
                                               QMessageBox::Ok | QMessageBox::Cancel),
                 QMessageBox::Cancel);
        // Sorting both lists makes the comparison independent of the order in which the box holds
        // its buttons.
        texts.sort();
        LanguageUtilities* lang = LanguageUtilities::instance();
        QStringList expected{lang->translate("Ok", "确定"), lang->translate("Cancel", "取消")};
        expected.sort();
        QCOMPARE(texts, expected);
    }

    // A text quoting an outside name that looks like markup is shown as written.
    void textIsShownAsPlainText()
    {
        qunsetenv("TB_MSGBOX_SCRIPT");
        // Starting from AutoText means that a callback that never ran could not pass for PlainText
        // below.
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            format = box->textFormat();
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        CustomMessageBox::showWarning(nullptr, nullptr, "t", "<b>X</b>", QMessageBox::Ok);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QStringLiteral("<b>X</b>"));
    }

    void buttonNames()
    {
        QCOMPARE(CustomMessageBox::buttonName(QMessageBox::Ok), QString("Ok"));
        // Names are matched without regard to case, and an unknown one gives NoButton rather than
        // a default answer.
        QCOMPARE(CustomMessageBox::buttonFromName("cancel"), QMessageBox::Cancel);
        QCOMPARE(CustomMessageBox::buttonFromName("nonsense"), QMessageBox::NoButton);
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
    QString m_script;
};

QTEST_MAIN(TestCustomMessageBox)
#include "tst_custommessagebox.moc"
