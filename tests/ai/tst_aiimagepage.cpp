// The AI image page in process against the image service's stand-in on the
// loopback ("AIImage/endpoint" names it): the bodies its forms give, the
// signed request, each kind of reply, the forms with their file dialog and
// cropper, the key pair kept out of every file and message, and the icon
// box's hand-over of the picture to a key on a VirtualDeck.
#include "testfiles.h"
#include "fakeimageservice.h"
#include "iconboxkit.h"

#include "aiimage/doubaoaifeaturepage.h"
#include "aiimage/volcenginepaintingcommon2l_t2i.h"
#include "aiimage/volcenginepaintingcommonxlproi2i.h"
#include "aiimage/volcenginepaintingseededit.h"
#include "custommessagebox.h"
#include "dialogs/tbstandarddialogs.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

using namespace IconBoxKit;

namespace {

// Both strings are also searched for in messages and files, so they must be unlikely to turn up
// there by chance.
const QString AccessKey = QStringLiteral("AKTEST");
const QString SecretKey = QStringLiteral("SKTEST");

// Filled by keepMessage from initTestCase on. A test that judges its own messages has to clear the
// list first.
QStringList messages;
QtMessageHandler previousHandler = nullptr;

// Records each message and passes it on. The previous handler is the test framework's own, and
// ignoreMessage works only for messages that still reach it.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    messages.append(text);
    if (previousHandler)
        previousHandler(type, context, text);
}

void setEndpoint(const QString& endpoint)
{
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("AIImage/endpoint"), endpoint);
    // Writes the value to the file now instead of when the event loop next gets to it.
    settings.sync();
}

// The message boxes logged since init removed the file, one line each as kind, title, text and
// button separated by bars. A missing file means that no box was shown.
QStringList boxLines()
{
    QFile log(qEnvironmentVariable("TB_MSGBOX_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The same string serves as input to a form and as the expected text in the request body, so both
// sides hold identical bytes. Base64 needs no escaping inside a JSON string.
QString base64Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Searches at any depth and gives null when nothing fits. A null name matches any object name, so
// child with QString() finds the first widget of the type, which is how the progress bar and the
// form stack are reached.
template <class T>
T* child(QWidget* parent, const QString& name)
{
    return parent->findChild<T*>(name);
}

// Finds a button by its exact text at any depth, so the texts used here must be the ones the page
// shows in the test's language.
QPushButton* button(QWidget* page, const QString& text)
{
    for (QPushButton* b : page->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// A page with the test's key pair typed in and the model chosen ("" for none).
std::unique_ptr<douBaoAIFeaturePage> newPage(const QString& model)
{
    auto page = std::make_unique<douBaoAIFeaturePage>();
    child<QLineEdit>(page.get(), "AKInputObj")->setText(AccessKey);
    child<QLineEdit>(page.get(), "SKInputObj")->setText(SecretKey);
    if (!model.isEmpty())
        button(page.get(), model)->click();
    return page;
}

// Lookups of inputs start from this form and not from the page, because several forms use the same
// object names, such as seedInputObj, and a search from the page could hit a form that is not
// showing.
QWidget* currentForm(douBaoAIFeaturePage* page)
{
    return child<QStackedWidget>(page, QString())->currentWidget();
}

} // namespace

// One fake service, one deck and one profile serve the whole run, while init resets the address,
// the answer and the box log before each test. A typical test builds a page with newPage, calls
// generate to get the logged request, calls awaitReply, and then looks at the page, the boxes and
// the log. The request log grows over the whole run, so counts are compared with a number taken
// beforehand.
class TestAIImagePage : public QObject
{
    Q_OBJECT

    FakeImageService fake;
    QTemporaryDir files;
    QTemporaryDir programDir;
    std::unique_ptr<Deck> deck;
    Page profile;

    // Presses Generate and waits for the request at the fake; its log entry.
    QJsonObject generate(douBaoAIFeaturePage* page)
    {
        const int before = fake.count("POST");
        button(page, "Generate")->click();
        QJsonObject request;
        // The QTRY macros return without a value when they fail, which does not compile in a
        // method that returns an object; the lambda takes that return. After a timeout the failure
        // is recorded, but the code below still runs.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(fake.count("POST"), before + 1, 10000); }();
        // Each POST overwrites the one before, so the newest entry is returned.
        for (const QJsonObject& r : fake.requests()) {
            if (r.value("method").toString() == "POST")
                request = r;
        }
        return request;
    }

    // The one AI page among the windows, or null when there is none or more.
    static douBaoAIFeaturePage* onlyPage()
    {
        QList<douBaoAIFeaturePage*> pages;
        // Top-level widgets include hidden ones, so a page that was closed but kept is found too,
        // and a second page beside it turns the result into null.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<douBaoAIFeaturePage*>(w))
                pages.append(p);
        }
        return pages.size() == 1 ? pages.first() : nullptr;
    }

    // Waits until the page has handled the reply to its request (the bar goes in every case).
    static void awaitReply(douBaoAIFeaturePage* page)
    {
        // The bar is hidden before Generate as well, so this must follow the click or it returns
        // at once.
        QTRY_VERIFY_WITH_TIMEOUT(child<QProgressBar>(page, QString())->isHidden(), 15000);
    }

private slots:
    void initTestCase()
    {
        // Installed before any page exists, so that messages from building one are kept too.
        previousHandler = qInstallMessageHandler(keepMessage);
        QVERIFY(fake.start(AccessKey, SecretKey));
        QVERIFY(linkProgramFolder(programDir));
        builtIn(programDir, QStringLiteral("system.hotkey"));
        QVERIFY(openBench(programDir, QStringLiteral("AIPAGE1"), deck, profile));
    }

    void cleanupTestCase()
    {
        closeBench(deck);
    }

    void init()
    {
        // Written anew for each test, since withoutAddressNothingIsSent leaves other addresses
        // behind.
        setEndpoint(fake.endpoint());
        // The default answer ends a request without a box, a picture or a download, so tests that
        // look only at the request have nothing to clear up.
        fake.setSwitches({{"answer", "notjson"}});
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
    }

    // ---- Bodies -------------------------------------------------------------------

    void bodies_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("subForms");  // 0 left alone, 1 ticked, 2 values typed and then unticked
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        // When set, this is the whole body, with member order and blanks. The pieces in "contains"
        // may hold PICTURE, which stands for the encoded test picture, and "absent" lists
        // top-level members that the parsed body must not have.
        QTest::addColumn<QString>("exact");
        const QStringList subForms{"controlnet_args", "style_reference_args"};
        QTest::newRow("text to image") << "common2L" << "cat" << false << 0 << QStringList() << QStringList()
            << "{\"req_key\": \"high_aes_general_v20_L\", \"prompt\": \"cat\", \"req_schedule_conf\": "
               "\"general_v20_9B_rephraser\", \"seed\":-1,\"ddim_steps\":16,\"scale\":3.5,\"return_url\": false}";
        // The typed quotes and backslash each get a backslash in front, and the tab becomes a
        // backslash and a t. The C++ literal doubles those backslashes once more.
        QTest::newRow("quote and backslash") << "common2L" << "say \"hi\" \\ to\tme" << false << 0
            << QStringList{"\"prompt\": \"say \\\"hi\\\" \\\\ to\\tme\", "} << QStringList() << "";
        // The piece runs from the opening to the closing brace, so it fixes the whole body:
        // without a picture the picture member is left out, not sent empty.
        QTest::newRow("image to image without picture") << "commonXLpro" << "dog" << false << 0
            << QStringList{"{\"req_key\": \"i2i_xl_sft\", \"prompt\": \"dog\", \"seed\":-1,\"ddim_steps\":20,"
                           "\"scale\":7.0,\"return_url\": false}"}
            << QStringList{"binary_data_base64", "req_schedule_conf"} + subForms << "";
        QTest::newRow("image to image with picture") << "commonXLpro" << "dog" << true << 0
            << QStringList{"{\"req_key\": \"i2i_xl_sft\", \"binary_data_base64\":[\"PICTURE\"],\"prompt\": "}
            << subForms << "";
        // 0.4, 0.2 and 0.0 are the start values that inputs checks, so ticking the boxes is enough
        // to send both groups.
        QTest::newRow("image to image, both sub-forms") << "commonXLpro" << "" << false << 1
            << QStringList{"\"scale\":7.0,\"controlnet_args\":[{\"type\":\"depth\",\"strength\":0.4,"
                           "\"binary_data_index\":0}],\"style_reference_args\":{\"id_weight\":0.2,"
                           "\"style_weight\":0.0,\"binary_data_index\":0}, \"return_url\": false}"}
            << QStringList() << "";
        // Values typed into a sub-form must not reach the body once its box is unticked.
        QTest::newRow("sub-forms typed, then unticked") << "commonXLpro" << "" << false << 2 << QStringList()
            << subForms << "";
        QTest::newRow("image edit") << "seedEdit" << "hat" << true << 0
            << QStringList{"{\"req_key\": \"byteedit_v2.0\", \"binary_data_base64\":[\"PICTURE\"],\"prompt\": "
                           "\"hat\", \"seed\":-1,\"scale\":0.5,\"return_url\": false}"}
            << QStringList{"ddim_steps"} + subForms << "";
        // Generate still sends a request when no model was chosen, with an empty key. The 20 steps
        // are the start value of the image-to-image form; text to image has 16.
        QTest::newRow("no model chosen") << "" << "" << false << 0
            << QStringList{"{\"req_key\": \"\", \"prompt\": \"\", \"seed\":-1,\"ddim_steps\":20,"} << QStringList() << "";
    }

    void bodies()
    {
        QFETCH(QString, model);
        QFETCH(QString, prompt);
        QFETCH(bool, picture);
        QFETCH(int, subForms);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        QFETCH(QString, exact);
        auto page = newPage(model);
        QWidget* form = currentForm(page.get());
        child<QLineEdit>(form, "promptInputObj")->setText(prompt);
        const QString png = base64Png(TestFiles::positionPattern().copy(0, 0, 8, 6));
        // Sets the encoded picture directly, past the file dialog and the cropper, which openFile
        // covers. Rows with a picture use one of these two forms, so whatever fails the first cast
        // is the second.
        if (picture) {
            if (auto* i2i = qobject_cast<volcenginePaintingCommonXLProI2I*>(form))
                i2i->base64Image = png;
            else
                qobject_cast<volcenginePaintingSeedEdit*>(form)->base64Image = png;
        }
        if (subForms > 0) {
            child<QCheckBox>(form, "controlnetArgsCheckboxObj")->setChecked(true);
            child<QCheckBox>(form, "styleReferenceArgsCheckboxObj")->setChecked(true);
        }
        if (subForms == 2) {
            child<QDoubleSpinBox>(form, "strengthLabelInputObj")->setValue(3);
            child<QDoubleSpinBox>(form, "style_weightInputObj")->setValue(2);
            child<QCheckBox>(form, "controlnetArgsCheckboxObj")->setChecked(false);
            child<QCheckBox>(form, "styleReferenceArgsCheckboxObj")->setChecked(false);
        }
        const QJsonObject request = generate(page.get());
        const QString body = request.value("body").toString();
        if (!exact.isEmpty())
            QCOMPARE(body, exact);
        // Taken by value, because replace changes the string it is called on.
        for (QString part : contains)
            QVERIFY2(body.contains(part.replace("PICTURE", png)), qPrintable(body.left(300)));
        QJsonParseError error;
        // Matching pieces do not prove that the body is well-formed JSON, so it is parsed as well.
        // Reading the prompt back shows that the escaping returns exactly what was typed.
        const QJsonObject parsed = QJsonDocument::fromJson(body.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(body));
        QCOMPARE(parsed.value("prompt").toString(), prompt);
        for (const QString& member : absent)
            QVERIFY2(!parsed.contains(member), qPrintable(member));
        // Lets the page handle the reply before it is destroyed, so nothing from this request is
        // left for the next row.
        awaitReply(page.get());
    }

    // ---- The request ------------------------------------------------------------------

    void requestIsSignedAndSentOnce()
    {
        auto page = newPage("common2L");
        child<QLineEdit>(currentForm(page.get()), "promptInputObj")->setText("cat");
        const int before = fake.count("POST");
        const QJsonObject request = generate(page.get());
        QCOMPARE(request.value("path").toString(), QStringLiteral("/?Action=CVProcess&Version=2022-08-31"));
        // The port belongs in the Host header, since it is not the default one for http.
        QCOMPARE(request.value("host").toString(), QStringLiteral("127.0.0.1:%1").arg(fake.port));
        QCOMPARE(request.value("contentType").toString(), QStringLiteral("application/json"));
        QVERIFY2(QRegularExpression("^\\d{8}T\\d{6}Z$").match(request.value("xDate").toString()).hasMatch(),
                 qPrintable(request.value("xDate").toString()));
        // The hash stated in the request against the hash of the body as received: they agree only
        // if the bytes sent are the bytes that were hashed.
        QCOMPARE(request.value("contentSha256").toString(), request.value("bodySha256").toString());
        // The fake was started with the same key pair, so it can work out the signature for
        // itself.
        QVERIFY2(request.value("signatureOk").toBool(), qPrintable(request.value("authorization").toString()));
        QCOMPARE(request.value("body").toString(),
                 QStringLiteral("{\"req_key\": \"high_aes_general_v20_L\", \"prompt\": \"cat\", \"req_schedule_conf\": "
                                "\"general_v20_9B_rephraser\", \"seed\":-1,\"ddim_steps\":16,\"scale\":3.5,"
                                "\"return_url\": false}"));
        awaitReply(page.get());
        // Counted again after the reply has been handled, so a repeat sent in the meantime would
        // show.
        QCOMPARE(fake.count("POST"), before + 1);
    }

    void imageEditWithoutPictureSendsNothing()
    {
        auto page = newPage("seedEdit");
        // Counts requests of any method, not just POST.
        const int before = fake.requests().size();
        button(page.get(), "Generate")->click();
        // Comparing the whole list also proves that there was exactly one box.
        QCOMPARE(boxLines(), QStringList{"warning|Error|Please select an image first!|Ok"});
        QVERIFY(child<QProgressBar>(page.get(), QString())->isHidden());
        QCOMPARE(fake.requests().size(), before);
    }

    // Simulated: five per tick up to 100, and each Generate starts again at 0.
    void progress()
    {
        auto page = newPage("common2L");
        auto* bar = child<QProgressBar>(page.get(), QString());
        auto* timer = page->findChild<QTimer*>();
        const int before = fake.count("POST");
        button(page.get(), "Generate")->click();
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->value(), 0);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1500);
        // Calls the timer's step directly instead of waiting 1500 ms for each. Three calls at five
        // each give 15.
        for (int i = 0; i < 3; ++i)
            page->updateProgressBar();
        QCOMPARE(bar->value(), 15);
        // Generate is pressed again while the first request is still open. The bar goes back to 0,
        // but the first request is not dropped, hence the two POSTs expected below.
        button(page.get(), "Generate")->click();
        QCOMPARE(bar->value(), 0);
        for (int i = 0; i < 20; ++i)
            page->updateProgressBar();
        QCOMPARE(bar->value(), 100);
        // Twenty steps of five reach 100, yet the timer is still running: it is the next call,
        // which finds the bar full, that stops it and leaves the value at 100.
        QVERIFY(timer->isActive());
        page->updateProgressBar();
        QVERIFY(!timer->isActive());
        QCOMPARE(bar->value(), 100);
        QTRY_COMPARE_WITH_TIMEOUT(fake.count("POST"), before + 2, 10000);
        awaitReply(page.get());
    }

    // ---- Replies ----------------------------------------------------------------------

    void replies_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("box");      // the start of the one box line, or "" for none
        QTest::addColumn<QSize>("preview");    // invalid: no picture
        QTest::addColumn<int>("gets");
        QTest::addColumn<QString>("refusal");  // the warning of a refused address or picture
        const QString cannotShow = "information|错误提示|Can not show picture|Ok";
        // A picture that would show, were its address fetched.
        const QString local = files.filePath("local.png");
        QImage(40, 30, QImage::Format_RGB32).save(local);
        QTest::newRow("inline picture") << QJsonObject{{"answer", "inline"}} << "" << QSize(200, 150) << 0 << "";
        QTest::newRow("picture address") << QJsonObject{{"answer", "url"}} << "" << QSize(200, 150) << 1 << "";
        // The preview fits into 200 x 200 with the proportions kept: 100 x 400 is halved to 50 x
        // 200, as the 400 x 300 picture of the other rows becomes 200 x 150.
        QTest::newRow("tall picture") << QJsonObject{{"answer", "inline"}, {"width", 100}, {"height", 400}} << ""
                                      << QSize(50, 200) << 0 << "";
        QTest::newRow("both arrays empty") << QJsonObject{{"answer", "empty"}} << cannotShow << QSize() << 0 << "";
        // Gives only the start of the line; replies checks separately that the server's error text
        // is in it.
        QTest::newRow("HTTP 500") << QJsonObject{{"answer", "error"}} << "information|错误|" << QSize() << 0 << "";
        QTest::newRow("not JSON") << QJsonObject{{"answer", "notjson"}} << "" << QSize() << 0 << "";
        // 40 MiB is over the limit of 32 MiB, so this ends in a box of its own and not in the one
        // for a missing picture.
        QTest::newRow("40 MiB body") << QJsonObject{{"answer", "oversized"}}
                                     << "information|错误|The reply is larger than 32 MiB.|Ok" << QSize() << 0 << "";
        QTest::newRow("file address")
            << QJsonObject{{"answer", "urls"}, {"imageUrls", QJsonArray{QUrl::fromLocalFile(local).toString()}}}
            << cannotShow << QSize() << 0 << "refused: The scheme \"file\"";
        QTest::newRow("any-address host")
            << QJsonObject{{"answer", "urls"}, {"imageUrls", QJsonArray{"http://0.0.0.0:{port}/picture.png"}}}
            << cannotShow << QSize() << 0 << "refused: Plain http";
        // 20000 x 20000 is 400 million pixels, about 1.6 GB at four bytes each, which is why the
        // size is judged before the picture is decoded.
        QTest::newRow("header of 20000 x 20000") << QJsonObject{{"answer", "hugeheader"}} << cannotShow << QSize() << 0
                                                 << "refused a picture of 20000 x 20000 pixels";
    }

    void replies()
    {
        QFETCH(QJsonObject, switches);
        QFETCH(QString, box);
        QFETCH(QSize, preview);
        QFETCH(int, gets);
        QFETCH(QString, refusal);
        fake.setSwitches(switches);
        // Has to come before the request. It also makes the warning compulsory, as the test fails
        // if no such message arrives. Escaping makes the text match literally, and it may stand
        // anywhere in the message.
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(refusal)));
        const int getsBefore = fake.count("GET");
        auto page = newPage("common2L");
        generate(page.get());
        awaitReply(page.get());
        auto* label = child<QLabel>(page.get(), "imageLabelObj");
        // The size is waited for, because a picture given by address needs a further request after
        // the service's reply.
        if (preview.isValid())
            QTRY_COMPARE_WITH_TIMEOUT(label->size(), preview, 10000);
        else
            QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
        const QStringList lines = boxLines();
        if (box.isEmpty()) {
            QCOMPARE(lines, QStringList());
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(box), qPrintable(lines.first()));
        }
        if (switches.value("answer") == "error")
            QVERIFY2(lines.first().contains("Internal Server Error"), qPrintable(lines.first()));
        // An unreadable reply shows no box; the bar is filled to 100 before it is hidden.
        if (switches.value("answer") == "notjson")
            QCOMPARE(child<QProgressBar>(page.get(), QString())->value(), 100);
        // Every box above is shown after any download the reply could start: none was.
        QCOMPARE(fake.count("GET") - getsBefore, gets);
    }

    // ---- Forms ------------------------------------------------------------------------

    void subFormShowsItsWidgetsWhileTicked_data()
    {
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("spin");
        QTest::newRow("ControlNet") << "controlnetArgsCheckboxObj" << "strengthLabelInputObj";
        QTest::newRow("style reference") << "styleReferenceArgsCheckboxObj" << "id_weightInputObj";
    }

    void subFormShowsItsWidgetsWhileTicked()
    {
        QFETCH(QString, tick);
        QFETCH(QString, spin);
        volcenginePaintingCommonXLProI2I form;
        auto* box = child<QCheckBox>(&form, tick);
        // The tick box sits directly in its sub-form, so its parent bounds the count to that one
        // group.
        QWidget* sub = box->parentWidget();
        auto shownBelow = [&] {
            int shown = 0;
            // Direct children only, since a spin box has an inner line edit that would be counted
            // too. isHidden works here although the form itself is not shown.
            for (QWidget* w : sub->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                shown += w != box && !w->isHidden();
            return shown;
        };
        QCOMPARE(shownBelow(), 0);
        box->setChecked(true);
        QCOMPARE(shownBelow(), 6);
        child<QDoubleSpinBox>(sub, spin)->setValue(12.5);
        box->setChecked(false);
        QCOMPARE(shownBelow(), 0);
        // Unticking hides the inputs but does not reset them, so a later tick brings 12.5 back.
        QCOMPARE(child<QDoubleSpinBox>(sub, spin)->value(), 12.5);
    }

    void openFile_data()
    {
        QTest::addColumn<bool>("imageEdit");
        QTest::newRow("image to image") << false;
        QTest::newRow("image edit") << true;
    }

    // The picture chosen and cropped, an earlier one cleared by a cancel, a non-picture refused.
    void openFile()
    {
        QFETCH(bool, imageEdit);
        std::unique_ptr<QWidget> form;
        // Points at the base64Image of whichever form is built, so the steps below serve both
        // classes. It is valid as long as the form lives.
        QString* picture = nullptr;
        if (imageEdit) {
            auto* f = new volcenginePaintingSeedEdit;
            picture = &f->base64Image;
            form.reset(f);
        } else {
            auto* f = new volcenginePaintingCommonXLProI2I;
            picture = &f->base64Image;
            form.reset(f);
        }
        QPushButton* openButton = button(form.get(), "Open file");
        const QString path = files.filePath("pattern.png");
        QVERIFY(TestFiles::positionPattern().save(path));
        bool cropped = false;
        // Goes with the test: a refused file opens no cropper for it to answer.
        QTimer answer;
        answer.setSingleShot(true);
        // Accepts the cropper as it opens, without moving the selection. With no modal window open
        // it does nothing, and cropped stays false.
        connect(&answer, &QTimer::timeout, this, [&] {
            if (QWidget* cropper = QApplication::activeModalWidget()) {
                cropped = true;
                QTest::mouseClick(cropper->findChild<QPushButton*>("okButton"), Qt::LeftButton);
            }
        });
        // Must be called before the click. The cropper is modal, so click does not return until it
        // is closed, and the zero timer fires inside the cropper's own event loop.
        auto answerCropper = [&] { answer.start(0); };
        TBStandardDialogs::setTestAnswers({path});
        answerCropper();
        openButton->click();
        QVERIFY(cropped);
        const QImage chosen = QImage::fromData(QByteArray::fromBase64(picture->toLatin1()), "PNG");
        // An exact pixel comparison, so both the place and the size of the crop count: the
        // untouched selection starts at 150, 90 and is 180 pixels each way. The conversion is
        // needed because a PNG may load in another pixel format.
        QCOMPARE(chosen.convertToFormat(QImage::Format_RGB32), TestFiles::positionPattern().copy(150, 90, 180, 180));

        // An empty list of answers stands for a cancelled file dialog. No cropper is expected, so
        // the timer is not started.
        TBStandardDialogs::setTestAnswers({});
        openButton->click();
        QCOMPARE(*picture, QString());

        const QString junk = files.filePath("junk.png");
        // The name ends in png but the content is text, so the refusal has to come from reading
        // the file.
        TestFiles::writeFile(junk, "no picture");
        *picture = QStringLiteral("earlier");
        cropped = false;
        TBStandardDialogs::setTestAnswers({junk});
        // Armed although no cropper should open: if one did, it would be closed and the check
        // below would fail, where otherwise the test would hang.
        answerCropper();
        openButton->click();
        QVERIFY(!cropped);
        QCOMPARE(*picture, QString());
        TBStandardDialogs::clearTestAnswers();
    }

    void inputs_data()
    {
        QTest::addColumn<int>("form");  // 0 image to image, 1 text to image, 2 image edit
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        // Ranges of whole-number boxes are kept as doubles too, so that one table serves both
        // kinds of input.
        const struct { int form; const char* name; double minimum, maximum, value; } rows[] = {
            {0, "seedInputObj", -1, 100, -1}, {1, "seedInputObj", -1, 100, -1}, {2, "seedInputObj", -1, 100, -1},
            {0, "ddim_stepsInputObj", 0, 99, 20}, {1, "ddim_stepsInputObj", 0, 99, 16},
            {0, "binary_data_indexInputObj", 0, 99, 0}, {0, "binary_data_indexSRInputObj", 0, 99, 0},
            {0, "scaleInputObj", 0, 99.99, 7}, {1, "scaleInputObj", 0, 99.99, 3.5}, {2, "scaleInputObj", 0, 99.99, 0.5},
            {0, "strengthLabelInputObj", 0, 99.99, 0.4}, {0, "id_weightInputObj", 0, 99.99, 0.2},
            {0, "style_weightInputObj", 0, 99.99, 0},
        };
        for (const auto& r : rows)
            QTest::addRow("%d %s", r.form, r.name) << r.form << r.name << r.minimum << r.maximum << r.value;
    }

    void inputs()
    {
        QFETCH(int, form);
        QFETCH(QString, name);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, value);
        std::unique_ptr<QWidget> widget;
        if (form == 0)
            widget = std::make_unique<volcenginePaintingCommonXLProI2I>();
        else if (form == 1)
            widget = std::make_unique<volcenginePaintingCommon2L_T2I>();
        else
            widget = std::make_unique<volcenginePaintingSeedEdit>();
        // The two spin box classes are not derived from each other, so a null result here means
        // that the input is a decimal one or is missing; the check in the other branch tells
        // which.
        if (auto* spin = child<QSpinBox>(widget.get(), name)) {
            QCOMPARE(double(spin->minimum()), minimum);
            QCOMPARE(double(spin->maximum()), maximum);
            QCOMPARE(double(spin->value()), value);
            // One past the maximum is cut back to it: 101 becomes 100 for the seed, and 100
            // becomes 99 for the steps.
            spin->setValue(int(maximum) + 1);
            QCOMPARE(double(spin->value()), maximum);
        } else {
            auto* decimal = child<QDoubleSpinBox>(widget.get(), name);
            QVERIFY2(decimal, qPrintable(name));
            QCOMPARE(decimal->decimals(), 2);
            QCOMPARE(decimal->minimum(), minimum);
            QCOMPARE(decimal->maximum(), maximum);
            QCOMPARE(decimal->value(), value);
        }
    }

    // ---- Secrets and the address ---------------------------------------------------

    void secretIsMaskedAndKeptNowhere()
    {
        // A reply with a picture takes the page through its longest path, up to the confirmed
        // hand-over.
        fake.setSwitches({{"answer", "inline"}});
        messages.clear();
        // Turns null by itself when the page is deleted, which makes the end of the page
        // observable.
        QPointer<douBaoAIFeaturePage> ended;
        {
            auto page = newPage("common2L");
            QCOMPARE(child<QLineEdit>(page.get(), "SKInputObj")->echoMode(), QLineEdit::Password);
            generate(page.get());
            awaitReply(page.get());
            // Ownership is given up because the page deletes itself after confirm; the unique_ptr
            // would delete it a second time.
            ended = page.release();  // confirm ends it
            button(ended, "confirm")->click();
        }
        // Waits for the page to be gone before searching, so that anything logged or saved on its
        // way out is covered too.
        QTRY_VERIFY_WITH_TIMEOUT(!ended, 10000);
        for (const QString& text : qAsConst(messages)) {
            QVERIFY2(!text.contains(AccessKey) && !text.contains(SecretKey), qPrintable(text));
        }
        for (const QString& root : {qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_DATA_HOME")}) {
            // Hidden files are asked for explicitly, as the iterator would otherwise pass over dot
            // files in these folders.
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QByteArray bytes = TestFiles::readFile(it.next());
                QVERIFY2(!bytes.contains(AccessKey.toUtf8()) && !bytes.contains(SecretKey.toUtf8()),
                         qPrintable(it.filePath()));
            }
        }
    }

    void withoutAddressNothingIsSent_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("none") << "";
        // An address reserved for documentation, so no real host is meant. Plain http is accepted
        // for the loopback, where the fake listens, but not for this one.
        QTest::newRow("plain http to another host") << "http://192.0.2.1:8080";
        QTest::newRow("a file") << "file:///tmp/service";
        // A loopback address is refused as well when it carries a path.
        QTest::newRow("with a path") << "http://127.0.0.1:1/api";
    }

    void withoutAddressNothingIsSent()
    {
        QFETCH(QString, endpoint);
        // Replaces the fake's address that init has just set; the next init puts it back.
        setEndpoint(endpoint);
        auto page = newPage("common2L");
        const int before = fake.requests().size();
        button(page.get(), "Generate")->click();
        // The message text is looked up by its key, with the Chinese text as fallback, so the
        // check follows the language that is loaded.
        QCOMPARE(boxLines(), QStringList{"error|Error|"
                                         + InspectorPageKit::translated("AIImageServiceNotConfigured", "未配置图像服务地址。")
                                         + "|Ok"});
        QVERIFY(child<QProgressBar>(page.get(), QString())->isHidden());
        // The fake is still running, so an unchanged log shows that the page did not fall back to
        // the address used before.
        QCOMPARE(fake.requests().size(), before);
    }

    // ---- The icon box -----------------------------------------------------------------

    void confirmedPictureBecomesTheKeyIcon()
    {
        fake.setSwitches({{"answer", "inline"}});
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, profile, stored("system.hotkey"), 2, 0);
        // The deck may have received pictures for this key already, so only growth beyond this
        // number counts.
        const int before = deck->imageLines(cell->actionLocation());
        box.doubaoGenerateImageFeature();
        QPointer<douBaoAIFeaturePage> page = onlyPage();
        QVERIFY(page);
        QVERIFY(page->isVisible());
        QCOMPARE(page->windowTitle(), QStringLiteral("Doubao AI Painting"));
        QCOMPARE(page->size(), QSize(800, 600));
        QCOMPARE(page->windowModality(), Qt::ApplicationModal);
        // One page per box: the same one comes back after a close.
        button(page, "Close")->click();
        // Close hides the page without deleting it: the pointer is still set, and the next call
        // brings the same object back.
        QVERIFY(page && page->isHidden());
        box.doubaoGenerateImageFeature();
        QCOMPARE(onlyPage(), page.data());
        QVERIFY(page->isVisible());

        child<QLineEdit>(page, "AKInputObj")->setText(AccessKey);
        child<QLineEdit>(page, "SKInputObj")->setText(SecretKey);
        button(page, "common2L")->click();
        generate(page);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(page, "imageLabelObj")->size(), QSize(200, 150), 10000);
        QSize handed;
        // Runs during the click, as sender and receiver share a thread, so the size is known as
        // soon as click returns.
        connect(page, &douBaoAIFeaturePage::confirmBtnClicked, this, [&](QPixmap& picture) { handed = picture.size(); });
        button(page, "confirm")->click();
        // The picture is handed over in full size, 400 x 300, and not as the 200 x 150 preview.
        QCOMPARE(handed, QSize(400, 300));
        const QString name = profile.stateImage("2,0");
        QVERIFY2(isNewImageName(name, "png"), qPrintable(name));
        // The file is in the profile's Images folder by the time click returns, so no wait is
        // needed, unlike for the picture sent to the deck below.
        QCOMPARE(QImage(profile.path + "/Images/" + name).size(), QSize(400, 300));
        QTRY_VERIFY_WITH_TIMEOUT(deck->imageLines(cell->actionLocation()) > before, 10000);
        // Unlike Close, confirm ends the page for good; the deletion happens later, from the event
        // loop.
        QTRY_VERIFY_WITH_TIMEOUT(!page, 10000);
    }

    void confirmWithoutPictureChangesNothing()
    {
        TBActionPropertyInspectorLabel box;
        // Another key than in the test before, whose key now has a picture of its own in the
        // shared profile.
        auto cell = bindCell(box, &deck->device, profile, stored("system.hotkey"), 3, 0);
        box.doubaoGenerateImageFeature();
        QPointer<douBaoAIFeaturePage> page = onlyPage();
        QVERIFY(page);
        // Makes the message compulsory: without it the test fails, so an empty picture cannot be
        // passed over silently.
        QTest::ignoreMessage(QtCriticalMsg, "自定义图标数据不能为空！");
        button(page, "confirm")->click();
        // The key keeps its default image, and the page ends all the same.
        QCOMPARE(profile.stateImage("3,0"), QStringLiteral("Images/default"));
        QTRY_VERIFY_WITH_TIMEOUT(!page, 10000);
    }

    void pageEndsWithTheBox()
    {
        // Declared outside the block so that it outlives the box and can show the page going with
        // it, though neither Close nor confirm was pressed.
        QPointer<douBaoAIFeaturePage> page;
        {
            TBActionPropertyInspectorLabel box;
            box.doubaoGenerateImageFeature();
            page = onlyPage();
            QVERIFY(page);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!page, 10000);
    }
};

QTEST_MAIN(TestAIImagePage)
#include "tst_aiimagepage.moc"
