#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace qz::common {

// Sound cues and sound files of the program folder, played through a command-line player
// (paplay, else aplay) started without a shell. A process-wide switch silences everything.
//
// When the environment variable QZ_SOUND_LOG names a file, every sound that passes the switch
// is also appended to it as one line, whether or not its file exists: the cue name ("Open"),
// "File:<path>" or "Loop:<path>" with the path relative to the program folder, or "Alarm".
class SoundPlayer {
public:
    static SoundPlayer& instance();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // Plays Sound/<cue>.wav of the program folder once.
    void playCue(const QString& cue);
    // Plays a file of the program folder once; a name resolving outside the folder is refused.
    void playFile(const QString& name);
    // Like playFile, repeated until stopLoop().
    void playFileLoop(const QString& name);
    // Repeats the Alarm cue until stopLoop().
    void playAlarm();
    void stopLoop();

private:
    struct Player {
        QString program;
        QStringList arguments; // before the file name
    };

    SoundPlayer() = default;
    static std::optional<Player> findPlayer();
    static QString cueFile(const QString& cue);
    // The cleaned absolute path of a name inside the program folder, or nothing.
    static std::optional<QString> insideProgramFolder(const QString& name);
    static QString relativeToProgramFolder(const QString& path);
    void log(const QString& line);
    static void startOnce(const QString& file);
    void startLoop(const QString& file);

    std::atomic<bool> m_enabled{true};
    std::mutex m_logMutex;
    std::mutex m_loopMutex; // guards m_loop
    std::thread m_loop;
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stop = false;
};

} // namespace qz::common
