// The page's window, the model choice and Generate: the form read into the
// members, the body built and signed, one request posted.
#include "aiimage/doubaoaifeaturepage.h"

#include "aiimage/volcenginepaintingcommon2l_t2i.h"
#include "aiimage/volcenginepaintingcommonxlproi2i.h"
#include "aiimage/volcenginepaintingseededit.h"
#include "custommessagebox.h"
#include "download/downloader.h"
#include "languageutilities.h"
#include "utilities.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Ties a model button to what choosing it implies: the body's req_key, the query's Action and the
// form to show.
struct ModelRow
{
    const char* button;
    const char* requestKey;
    const char* actionName;
    // Has to equal the form's place in the order of buildWindow's addWidget calls; moving a form
    // there means changing it here.
    int formIndex;  // in the form stack
};

// The last two rows share CVProcess, so the action alone does not tell the models apart; the body
// builder checks the request key too before it writes the schedule configuration.
const ModelRow Models[] = {
    {"commonXLpro", "i2i_xl_sft", "Img2ImgXLSft", 0},
    {"common2L", "high_aes_general_v20_L", "CVProcess", 1},
    {"seedEdit", "byteedit_v2.0", "CVProcess", 2},
};

// Searches the form's descendants at any depth by type and object name. A null form, an unknown
// name or a widget of another type gives null, which the readers below turn into an empty text, 0
// or false, so a renamed input changes the request without any error.
template <class T>
T* input(QWidget* form, const char* name)
{
    return form ? form->findChild<T*>(QLatin1String(name)) : nullptr;
}

QString textOf(QWidget* form, const char* name)
{
    auto* edit = input<QLineEdit>(form, name);
    return edit ? edit->text() : QString();
}

int intOf(QWidget* form, const char* name)
{
    auto* box = input<QSpinBox>(form, name);
    return box ? box->value() : 0;
}

float floatOf(QWidget* form, const char* name)
{
    auto* box = input<QDoubleSpinBox>(form, name);
    return box ? float(box->value()) : 0.0f;
}

// With subForm given, the search starts inside that nested widget; if it is not found, input()
// receives null and the box counts as unticked.
bool tickedIn(QWidget* form, const char* subForm, const char* name)
{
    QWidget* sub = subForm ? input<QWidget>(form, subForm) : form;
    auto* box = input<QCheckBox>(sub, name);
    return box && box->isChecked();
}

} // namespace

douBaoAIFeaturePage::douBaoAIFeaturePage(QWidget* parent)
    : QWidget(parent),
      progressTimer(new QTimer(this)),
      networkManager(new QNetworkAccessManager(this))
{
    buildWindow();
    connect(progressTimer, &QTimer::timeout, this, &douBaoAIFeaturePage::updateProgressBar);
}

douBaoAIFeaturePage::~douBaoAIFeaturePage()
{
    // Replies still under way end with their manager; none may reach the page then.
    confirmed = true;
    // Deleted here and not left to the QObject base, which deletes children only after this
    // class's members are gone. A reply that still signals while it is torn down finds confirmed
    // alive and set.
    delete networkManager;
}

void douBaoAIFeaturePage::buildWindow()
{
    setWindowTitle(tr("Doubao AI Painting"));
    resize(800, 600);
    // Qt applies a change of modality only when the window is next shown, so it is set while the
    // page is still hidden.
    setWindowModality(Qt::ApplicationModal);

    auto* outer = new QVBoxLayout(this);
    auto* scrollArea = new QScrollArea(this);
    scrollArea->setWidgetResizable(true);
    outer->addWidget(scrollArea);
    auto* content = new QWidget(scrollArea);
    auto* rows = new QVBoxLayout(content);
    scrollArea->setWidget(content);

    // Returns the field so that the caller can adjust it. The object name is how onGenerateClicked
    // finds the text again; no member keeps the pointer.
    auto addKeyRow = [&](const QString& label, const QString& name) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, content));
        auto* edit = new QLineEdit(content);
        edit->setObjectName(name);
        row->addWidget(edit);
        rows->addLayout(row);
        return edit;
    };
    addKeyRow(QStringLiteral("Access Key ID:"), QStringLiteral("AKInputObj"));
    // The secret is never shown in clear, not even while it is typed.
    addKeyRow(QStringLiteral("Secret Access Key:"), QStringLiteral("SKInputObj"))->setEchoMode(QLineEdit::Password);

    auto* modelRow = new QHBoxLayout;
    for (const ModelRow& model : Models) {
        auto* button = new QPushButton(QString::fromLatin1(model.button), content);
        button->setFixedSize(100, 40);
        modelRow->addWidget(button);
        // The button is captured by value, since the loop variable is gone when the click comes;
        // its text is the key modelWidgetChanged looks up.
        connect(button, &QPushButton::clicked, this, [this, button] { modelWidgetChanged(button->text()); });
    }
    rows->addLayout(modelRow);

    formStack = new QStackedWidget(content);
    imageToImageForm = new volcenginePaintingCommonXLProI2I(this);
    textToImageForm = new volcenginePaintingCommon2L_T2I(this);
    imageEditForm = new volcenginePaintingSeedEdit(this);
    // The order of these three calls gives the indexes 0, 1 and 2 that the Models table refers to.
    formStack->addWidget(imageToImageForm);
    formStack->addWidget(textToImageForm);
    formStack->addWidget(imageEditForm);
    formStack->hide();
    rows->addWidget(formStack);

    progressBar = new QProgressBar(content);
    progressBar->setRange(0, 100);
    progressBar->hide();
    rows->addWidget(progressBar);

    auto* actionRow = new QHBoxLayout;
    auto* generate = new QPushButton(QStringLiteral("Generate"), content);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), content);
    actionRow->addWidget(generate);
    actionRow->addWidget(closeButton);
    rows->addLayout(actionRow);

    auto* confirmRow = new QHBoxLayout;
    auto* confirm = new QPushButton(QStringLiteral("confirm"), content);
    auto* preview = new QLabel(content);
    preview->setObjectName(QStringLiteral("imageLabelObj"));
    confirmRow->addWidget(confirm);
    confirmRow->addWidget(preview);
    rows->addLayout(confirmRow);

    // Closing only hides the page: what was typed and the last result stay.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(generate, &QPushButton::clicked, this, &douBaoAIFeaturePage::onGenerateClicked);
    connect(confirm, &QPushButton::clicked, this, &douBaoAIFeaturePage::onConfirmBtnClicked);
}

// Looks the text up in Models and sets request key, action and form together, so the three cannot
// disagree. A text without a row leaves them as they were.
void douBaoAIFeaturePage::modelWidgetChanged(const QString& buttonText)
{
    for (const ModelRow& model : Models) {
        if (buttonText != QLatin1String(model.button))
            continue;
        requestKey = QString::fromLatin1(model.requestKey);
        actionName = QString::fromLatin1(model.actionName);
        formStack->show();
        formStack->setCurrentIndex(model.formIndex);
        return;
    }
}

// Besides returning the address it sets host, the text that is both signed and sent as the Host
// header. When it returns an invalid URL, host keeps its former value, so the caller has to stop
// there.
QUrl douBaoAIFeaturePage::serviceEndpoint()
{
    const QString text = Utilities::getAIImageEndpoint().trimmed();
    // An address that was never configured is an ordinary state and gives no warning, unlike one
    // that is refused below.
    if (text.isEmpty())
        return QUrl();
    const QUrl url(text, QUrl::StrictMode);
    QString why;
    if (!Downloader::isAllowedAddress(url, &why)) {
        qWarning().noquote() << "The image service address is refused:" << why;
        return QUrl();
    }
    // A base address only: what follows the host would be signed as nothing.
    if (!url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery()
        || url.hasFragment()) {
        qWarning().noquote() << "The image service address is no base address:" << url.toString();
        return QUrl();
    }
    QString name = url.host(QUrl::FullyEncoded);
    // QUrl::host() returns an IPv6 literal without its brackets. They are put back so that its
    // colons cannot be confused with the one before the port.
    if (name.contains(QLatin1Char(':')))
        name = QLatin1Char('[') + name + QLatin1Char(']');
    // port() is -1 when the address names none. With port 8443 the result is "name:8443"; a
    // default port that was written out is kept as well.
    host = url.port() == -1 ? name : QStringLiteral("%1:%2").arg(name).arg(url.port());
    return url;
}

// Copies the form's inputs into the members. Members that belong to another form keep the values
// of an earlier press, so the body builder has to leave them out by form and by flag. The caller
// must have cleared picturesToSend, which not every branch sets.
void douBaoAIFeaturePage::readForm(QWidget* form)
{
    prompt = textOf(form, "promptInputObj");
    seed = qint8(intOf(form, "seedInputObj"));
    scale = floatOf(form, "scaleInputObj");
    returnUrl = tickedIn(form, nullptr, "returnUrlCheckBoxObj");
    if (form == imageToImageForm) {
        // The picture is optional here: without one the list stays empty and the body has no
        // picture array.
        if (!imageToImageForm->base64Image.isEmpty())
            picturesToSend = QStringList{imageToImageForm->base64Image};
        stepCount = qint8(intOf(form, "ddim_stepsInputObj"));
        controlNetEnabled = tickedIn(form, "controlnetArgsWidgetPageObj", "controlnetArgsCheckboxObj");
        styleReferenceEnabled = tickedIn(form, "styleReferenceArgsWidgetPageObj", "styleReferenceArgsCheckboxObj");
        // While the box is unticked the old values stay in the members, harmless because the flag
        // keeps the whole group out of the body.
        if (controlNetEnabled) {
            controlNetType = textOf(form, "typeLabelInputObj");
            controlNetStrength = floatOf(form, "strengthLabelInputObj");
            // The spin box keeps Qt's default range of 0 to 99, which fits into qint8 with its
            // upper end of 127.
            controlNetIndex = qint8(intOf(form, "binary_data_indexInputObj"));
        }
        if (styleReferenceEnabled) {
            idWeight = floatOf(form, "id_weightInputObj");
            styleWeight = floatOf(form, "style_weightInputObj");
            styleIndex = qint8(intOf(form, "binary_data_indexSRInputObj"));
        }
    } else if (form == textToImageForm) {
        stepCount = qint8(intOf(form, "ddim_stepsInputObj"));
        scheduleConfiguration = textOf(form, "req_schedule_conf_InputObj");
    } else if (form == imageEditForm) {
        picturesToSend = QStringList{imageEditForm->base64Image};
    }
}

// Gathers the members into one plain value, so the body is built without touching a widget. It
// must run after readForm, or it carries the values of the previous press.
VolcengineImageRequest::Parameters douBaoAIFeaturePage::requestParameters(QWidget* form) const
{
    using Form = VolcengineImageRequest::Form;
    VolcengineImageRequest::Parameters p;
    // Decided by the form's pointer, not by the model's name; a form that is neither of the two
    // compared counts as image-to-image.
    p.form = form == textToImageForm ? Form::TextToImage
             : form == imageEditForm ? Form::ImageEdit
                                     : Form::ImageToImage;
    p.requestKey = requestKey;
    p.actionName = actionName;
    p.pictures = picturesToSend;
    p.prompt = prompt;
    p.seed = seed;
    p.steps = stepCount;
    p.scale = scale;
    p.scheduleConfiguration = scheduleConfiguration;
    p.controlNetEnabled = controlNetEnabled;
    p.controlNetType = controlNetType;
    p.controlNetStrength = controlNetStrength;
    p.controlNetIndex = controlNetIndex;
    p.styleReferenceEnabled = styleReferenceEnabled;
    p.idWeight = idWeight;
    p.styleWeight = styleWeight;
    p.styleIndex = styleIndex;
    p.returnUrl = returnUrl;
    return p;
}

// Runs in a fixed order: check the picture and address, reset the progress and last result, read
// the form, build the body, sign it, post it. The answer arrives later in loadImage.
void douBaoAIFeaturePage::onGenerateClicked()
{
    LanguageUtilities* language = LanguageUtilities::instance();
    QWidget* form = formStack->currentWidget();
    // Both checks come before anything is reset, so a press that is turned away leaves the last
    // result and the progress bar as they were.
    if (form == imageEditForm && imageEditForm->base64Image.isEmpty()) {
        CustomMessageBox::showWarning(language, this, QStringLiteral("Error"),
                                      QStringLiteral("Please select an image first!"), QMessageBox::Ok);
        return;
    }
    // No address is built in: the key id, prompts and pictures go only where the user or the edition says.
    const QUrl endpoint = serviceEndpoint();
    if (!endpoint.isValid()) {
        CustomMessageBox::showError(
            language, this, QStringLiteral("Error"),
            language->translate(QStringLiteral("AIImageServiceNotConfigured"), QStringLiteral("未配置图像服务地址。")),
            QMessageBox::Ok);
        return;
    }

    progressBar->setValue(0);
    progressBar->show();
    progressValue = 0;
    // Each tick adds 5 of 100, so 20 ticks of 1500 ms fill the bar in 30 s.
    progressTimer->start(1500);

    // Cleared before the request goes out: if it fails, confirm hands over a null picture and not
    // the one from an earlier press.
    resultPicture = QPixmap();
    picturesToSend.clear();
    returnedInlinePictures = QJsonArray();
    returnedPictureUrls = QJsonArray();

    accessKeyId = textOf(this, "AKInputObj");
    secretAccessKey = textOf(this, "SKInputObj");
    readForm(form);

    // Built once: the same bytes are hashed for the signature and posted. Building it again or
    // changing it after the hash would make the two differ.
    const QByteArray body = VolcengineImageRequest::body(requestParameters(form));
    VolcengineImageRequest::Signing signing;
    signing.accessKeyId = accessKeyId;
    signing.secretAccessKey = secretAccessKey;
    signing.actionName = actionName;
    signing.apiVersion = apiVersion;
    signing.region = region;
    signing.service = serviceName;
    signing.host = host;
    signing.contentType = contentType;
    // Taken once, because the X-Date header, the string to sign and the day in the credential
    // scope must come from the same moment. Two clock readings could fall on either side of a
    // second or of midnight.
    const QString xDate = VolcengineImageRequest::xDate(QDateTime::currentDateTimeUtc());
    const QString bodyHash = VolcengineImageRequest::hexHash(body);

    QUrl url = endpoint;
    // The signature covers the path "/" and the query with Action before Version; the address is
    // brought into that same shape here.
    url.setPath(QString());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Action"), actionName);
    query.addQueryItem(QStringLiteral("Version"), apiVersion);
    url.setQuery(query);
    QNetworkRequest request(url);
    Downloader::prepareRequest(request, false);
    request.setTransferTimeout(ReplyIdleTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // The signed host goes out as it was signed.
    request.setRawHeader("Host", host.toUtf8());
    // These values repeat what canonicalRequest signs, so they are passed on unchanged.
    request.setRawHeader("X-Date", xDate.toLatin1());
    request.setRawHeader("X-Content-Sha256", bodyHash.toLatin1());
    request.setRawHeader("Authorization", VolcengineImageRequest::authorization(signing, xDate, bodyHash).toUtf8());
    // send() ties the size bound and the handler to this one reply. The pointer is kept so that
    // confirm can abort a request still under way.
    currentReply = send(networkManager->post(request, body), &douBaoAIFeaturePage::loadImage);
}
