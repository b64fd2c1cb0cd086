#pragma once

#include <QLineEdit>

class QPushButton;

// The action list's search field: a search icon in front, a clear button
// behind while there is text. An empty field cancels the search.
class TBSearchBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TBSearchBox(QWidget* parent);

    QAction* searchIcon = nullptr;
    QPushButton* clearButton = nullptr;

signals:
    void sigCancelSearch();
    void sigSearchContentChanged(QString searchContent);

public slots:
    void onSearchContentChanged(QString searchContent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
