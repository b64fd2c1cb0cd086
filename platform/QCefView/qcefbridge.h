#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// The program side of the bridge: the object a view's web channel publishes to its
// page. Page JavaScript never calls it directly; the bridge script wraps it into
// window.CallBridge (invoke and query). Everything is asynchronous, as the channel is.
class QCefBridge : public QObject
{
    Q_OBJECT
public:
    explicit QCefBridge(QObject* parent = nullptr);

    // The script that sets up window.<name> in the page's main world (the web channel
    // client included), run at document creation of every main-frame document.
    static QString bridgeScript(const QString& name);

    // From the page.
    Q_INVOKABLE void invoke(const QString& method, const QVariantList& arguments);
    Q_INVOKABLE void query(qint64 id, const QString& request);
    // Rectangles as [x, y, width, height] lists, in CSS pixels of the main frame.
    Q_INVOKABLE void reportRegions(const QVariantList& draggable, const QVariantList& nonDraggable);

signals:
    // To the page: the answer of query id.
    void queryAnswered(qint64 id, bool success, const QString& response, int error);

    // To the view.
    void sigInvoke(const QString& method, const QVariantList& arguments);
    void sigQuery(qint64 id, const QString& request);
    void sigRegions(const QVariantList& draggable, const QVariantList& nonDraggable);
};
