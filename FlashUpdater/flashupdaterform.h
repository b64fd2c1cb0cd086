/*
 * Builds the updater's fixed 600 by 300 window and keeps pointers to its widgets. setupUi creates
 * the widget tree from the outside in, names the widgets, places them and then has retranslateUi
 * set the texts. The window's own code works on the widgets through the public pointers, so
 * setupUi has to run before any of them is used. Qt's parent chain owns the widgets; this class
 * frees nothing.
 */
#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The updater window's form: the widgets, their layout and their texts.
namespace Ui {
class FlashUpdater
{
public:
    // Null until setupUi has run. Deleting this object only drops the pointers; the widgets go
    // with the window that is their parent.
    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QFrame* frame_3 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QFrame* frame_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* Title_Label = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* Pause_Continue_Button = nullptr;
    QPushButton* Cancel_Button = nullptr;
    QFrame* frame_4 = nullptr;
    QWidget* layoutWidget = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* UpgradeFileLoad_Button = nullptr;
    QLineEdit* UpgradeFilePath_EditLine = nullptr;
    QMenuBar* menubar = nullptr;

    // Meant for one call per window: a second would build another tree and overwrite the pointers
    // to the first.
    void setupUi(QMainWindow* window)
    {
        // A name the window was given earlier is kept.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("FlashUpdater"));
        window->resize(600, 300);
        // With equal minimum and maximum sizes the window cannot be resized, which suits the
        // geometry set by hand further down.
        QSizePolicy fixed(QSizePolicy::Fixed, QSizePolicy::Fixed);
        window->setSizePolicy(fixed);
        window->setMinimumSize(600, 300);
        window->setMaximumSize(600, 300);
        window->setWindowOpacity(1.0);

        centralwidget = new QWidget(window);
        centralwidget->setObjectName(QStringLiteral("centralwidget"));
        gridLayout = new QGridLayout(centralwidget);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        frame_3 = styledFrame(centralwidget, "frame_3");
        gridLayout_2 = new QGridLayout(frame_3);
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        // An expanding gap in row 0 pushes the rows below away from the top edge.
        gridLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);

        frame_2 = styledFrame(frame_3, "frame_2");
        verticalLayout = new QVBoxLayout(frame_2);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // The range stays at Qt's default of 0 to 100, so percentages go in unscaled and onPercent
        // can test for 100.
        progressBar = new QProgressBar(frame_2);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setTextVisible(true);
        progressBar->setOrientation(Qt::Horizontal);
        progressBar->setInvertedAppearance(false);
        verticalLayout->addWidget(progressBar);
        Title_Label = new QLabel(frame_2);
        Title_Label->setObjectName(QStringLiteral("Title_Label"));
        Title_Label->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        Title_Label->setMinimumHeight(30);
        Title_Label->setMaximumHeight(30);
        Title_Label->setTextFormat(Qt::AutoText);
        Title_Label->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(Title_Label);
        gridLayout_2->addWidget(frame_2, 1, 0);

        frame = styledFrame(frame_3, "frame");
        horizontalLayout = new QHBoxLayout(frame);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // This gap and its twin after the buttons expand alike, which keeps the two buttons
        // centred.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        Pause_Continue_Button = new QPushButton(frame);
        Pause_Continue_Button->setObjectName(QStringLiteral("Pause_Continue_Button"));
        horizontalLayout->addWidget(Pause_Continue_Button);
        Cancel_Button = new QPushButton(frame);
        Cancel_Button->setObjectName(QStringLiteral("Cancel_Button"));
        horizontalLayout->addWidget(Cancel_Button);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout_2->addWidget(frame, 2, 0);

        frame_4 = styledFrame(frame_3, "frame_4");
        frame_4->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        frame_4->setMinimumSize(500, 30);
        // frame_4 has no layout of its own, so this inner widget is placed by hand: 502 pixels
        // from x 21, ending at 523, whatever size the frame gets.
        layoutWidget = new QWidget(frame_4);
        layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
        layoutWidget->setGeometry(QRect(21, 0, 502, 30));
        horizontalLayout_2 = new QHBoxLayout(layoutWidget);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        UpgradeFileLoad_Button = new QPushButton(layoutWidget);
        UpgradeFileLoad_Button->setObjectName(QStringLiteral("UpgradeFileLoad_Button"));
        horizontalLayout_2->addWidget(UpgradeFileLoad_Button);
        UpgradeFilePath_EditLine = new QLineEdit(layoutWidget);
        UpgradeFilePath_EditLine->setObjectName(QStringLiteral("UpgradeFilePath_EditLine"));
        UpgradeFilePath_EditLine->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        // Of the 502 pixels this leaves at most 102 for the button and the gap between them.
        UpgradeFilePath_EditLine->setMinimumWidth(400);
        horizontalLayout_2->addWidget(UpgradeFilePath_EditLine);
        // Row 3 stays empty.
        gridLayout_2->addWidget(frame_4, 4, 0);
        gridLayout_2->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 0);

        gridLayout->addWidget(frame_3, 0, 0);
        window->setCentralWidget(centralwidget);
        menubar = new QMenuBar(window);
        menubar->setObjectName(QStringLiteral("menubar"));
        menubar->setGeometry(QRect(0, 0, 600, 25));
        window->setMenuBar(menubar);

        // Has to come after all widgets are made, since it uses their pointers unchecked.
        retranslateUi(window);
        // Qt would connect slots named on_object_signal through the object names set above.
        // FlashUpdater declares no such slot; its constructor makes the connections itself.
        QMetaObject::connectSlotsByName(window);
    }

    // Sets the texts the window starts with. Another call later would put Pause back over Start or
    // Continue, and onPauseContinue compares that text with Start to decide whether to launch the
    // upgrade program.
    void retranslateUi(QMainWindow* window)
    {
        window->setWindowTitle(QCoreApplication::translate("FlashUpdater", "FlashUpdater"));
        Title_Label->setText(QCoreApplication::translate("FlashUpdater", "Updating......"));
        Pause_Continue_Button->setText(QCoreApplication::translate("FlashUpdater", "Pause"));
        Cancel_Button->setText(QCoreApplication::translate("FlashUpdater", "Close"));
        UpgradeFileLoad_Button->setText(QCoreApplication::translate("FlashUpdater", "LoadFile"));
    }

private:
    // The new frame belongs to parent, so the caller need not delete it. name becomes the object
    // name and is read as Latin-1.
    static QFrame* styledFrame(QWidget* parent, const char* name)
    {
        auto* f = new QFrame(parent);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        return f;
    }
};
} // namespace Ui
