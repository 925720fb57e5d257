#pragma once
// Stand-ins the desk's seams accept in tests: they record what the desk did
// and answer as scripted.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/core/message_boxes.h"

// Readable failure output for Qt texts in GoogleTest.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace desk::test {

class RecordingBoxes final : public MessageBoxes {
 public:
  void inform(QWidget*, const QString& text) override {
    texts.push_back(text);
    if (onInform) onInform(text);
  }
  bool confirm(QWidget*, const QString& text) override {
    confirms.push_back(text);
    return confirmAnswer;
  }
  // Recorded in `texts` when it opens; the test closes it as the agent
  // would by clearing offlineNoticeOpen.
  void showOfflineNotice(QWidget*) override {
    if (offlineNoticeOpen) return;
    offlineNoticeOpen = true;
    texts.push_back(kServerOfflineText);
  }
  void closeOfflineNotice() override { offlineNoticeOpen = false; }
  QStringList texts, confirms;
  bool confirmAnswer = false;
  bool offlineNoticeOpen = false;
  std::function<void(const QString&)> onInform;  // runs while the "box" is open
};

class RecordingSound final : public SoundPlayer {
 public:
  void play(const QString& path) override {
    {
      std::lock_guard lock(mutex);
      played.push_back(path);
    }
    if (onPlay) onPlay();
  }
  QStringList playedNames() {
    std::lock_guard lock(mutex);
    QStringList names;
    for (const QString& p : played) names << p.section(u'/', -1);
    return names;
  }
  std::mutex mutex;
  QStringList played;
  std::function<void()> onPlay;  // runs on the thread that plays, once recorded
};

class RecordingChannel final : public HubChannel {
 public:
  bool sendToHub(const std::string& text) override {
    std::lock_guard lock(mutex);
    sent.push_back(text);
    return accept;
  }
  std::mutex mutex;
  std::vector<std::string> sent;
  bool accept = true;
};

// Files by name, as the web server would give them (already decrypted).
class MapFetcher final : public ExchangeFetcher {
 public:
  std::string fetchExchangeFile(const std::string& name) override {
    std::lock_guard lock(mutex);
    asked.push_back(name);
    auto it = files.find(name);
    return it == files.end() ? std::string() : it->second;
  }
  std::mutex mutex;
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
};

}  // namespace desk::test
