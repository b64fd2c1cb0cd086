/*
 * Supplies user-visible strings by passing a key and a Chinese default text to the shared
 * LanguageUtilities object. Each accessor goes through text(), and nothing is cached here, so a
 * caller gets the result of a new lookup on every call.
 */
#pragma once

#include <QString>

#include "languageutilities.h"

// The texts of the OBS Studio panel and its connection window, each with its
// key and its default text.
namespace OBSTexts {

// The key is matched as a string, so a spelling changed here alone no longer finds its
// translation. Being inline lets several source files include the header without clashing
// definitions.
inline QString text(const char* key, const char* defaultText)
{
    // Keys are plain ASCII, so Latin-1 is enough; the defaults hold Chinese characters and must be
    // decoded as UTF-8, or they would come out garbled.
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

inline QString serverIp() { return text("ServerIP", "服务器IP"); }
inline QString serverPort() { return text("ServerPort", "服务器端口"); }
inline QString serverPassword() { return text("ServerPassword", "服务器密码"); }
inline QString serverToolTips() { return text("ServerToolTips", "请输入正确的服务器信息"); }
inline QString serverIpToolTips() { return text("ServerIPToolTips", "WebSocket服务器地址不能为空！"); }
inline QString serverPortToolTips() { return text("ServerPortToolTips", "WebSocket服务器端口不能为空！"); }
inline QString connectToObs() { return text("ConnectToOBS", "连接"); }
inline QString connectWithObsToolTips() { return text("ConnectWithOBSToolTips", "与 OBS Studio 建立连接"); }
inline QString disconnectFromObs() { return text("DisconnectFromOBS", "断开连接"); }
inline QString disconnectFromObsToolTips() { return text("DisconnectFromOBSToolTips", "断开与 OBS Studio 的连接"); }
inline QString resetConnect() { return text("ResetConnect", "重置连接"); }
inline QString resetConnectToolTips()
{
    return text("ResetConnectToolTips", "插件将不再与 OBS Studio 通信，并将要求新的配置");
}
inline QString status() { return text("Status_", "状态："); }
inline QString viewConnectInfo() { return text("ViewConnectInfo", "查看连接信息"); }
inline QString viewConnectInfoToolTips() { return text("ViewConnectInfoToolTips", "查看与 OBS Studio 连接的相关信息"); }
inline QString notConnectWithObs() { return text("NotConnectWithOBS", "未与 OBS Studio 建立连接"); }
inline QString connectWithObs() { return text("ConnectWithOBS", "已与 OBS Studio 建立连接"); }
inline QString sceneCollection() { return text("SceneCollection_", "场景集合："); }
inline QString scene() { return text("Scene_", "场景："); }
inline QString source() { return text("Source_", "来源："); }
// OBSWebSocketClient::onDisconnected sends this text with sigError.
inline QString failedToConnect() { return text("FaildToConnectOBS", "无法连接到 OBS Studio，请输入正确的服务器信息"); }

}  // namespace OBSTexts
