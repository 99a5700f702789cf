/*
 * Plays sounds by running an external player process, either once and detached or over and over
 * from a single background thread. Requests pass the on/off switch, are logged, and then go to
 * startOnce or startLoop; names given by callers are first confined to the program folder.
 * Starting a loop always stops the previous one, so at most one is meant to run. The loop thread
 * and its callers communicate through the m_stop flag and its condition variable.
 */
#include "SoundPlayer.h"

#include "ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>

namespace qz::common {

namespace {

// How often a looping player checks for a stop, and the pause between two runs (which also
// keeps a player that fails at once from spinning).
constexpr auto kLoopPollInterval = std::chrono::milliseconds(100);
constexpr auto kLoopPause = std::chrono::milliseconds(200);

void silenceOutput(QProcess& process)
{
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

bool isInside(const QString& path, const QString& folder)
{
    // The added slash keeps sibling folders out: "/opt/qz2/a.wav" does not count as inside
    // "/opt/qz".
    return path.startsWith(folder + u'/');
}

} // namespace

SoundPlayer& SoundPlayer::instance()
{
    static SoundPlayer player;
    return player;
}

SoundPlayer::~SoundPlayer()
{
    stopLoop();
}

std::optional<SoundPlayer::Player> SoundPlayer::findPlayer()
{
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (!paplay.isEmpty())
        return Player{paplay, {}};
    // The -q option keeps aplay quiet; paplay needs no extra argument.
    const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (!aplay.isEmpty())
        return Player{aplay, {QStringLiteral("-q")}};
    return std::nullopt;
}

QString SoundPlayer::cueFile(const QString& cue)
{
    return ProgramFiles::instance().programPath() + QStringLiteral("Sound/") + cue
        + QStringLiteral(".wav");
}

std::optional<QString> SoundPlayer::insideProgramFolder(const QString& name)
{
    const QString folder = QDir::cleanPath(ProgramFiles::instance().programPath());
    if (folder.isEmpty() || name.isEmpty())
        return std::nullopt;
    // Names written for Windows use "\" separators.
    const QString slashed = QString(name).replace(u'\\', u'/');
    // Cleaning resolves ".." before the test below: with folder "/opt/qz", the name "../a.wav"
    // becomes "/opt/a.wav" and is refused.
    const QString path =
        QDir::cleanPath(QDir::isAbsolutePath(slashed) ? slashed : folder + u'/' + slashed);
    if (!isInside(path, folder))
        return std::nullopt;
    // A symbolic link inside the folder must not lead out of it.
    const QFileInfo file(path);
    if (file.exists()) {
        // The folder is resolved too, because it may itself be reached through a link and the two
        // real paths would then not match.
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        if (!isInside(file.canonicalFilePath(), realFolder))
            return std::nullopt;
    }
    return path;
}

QString SoundPlayer::relativeToProgramFolder(const QString& path)
{
    return QDir(ProgramFiles::instance().programPath()).relativeFilePath(path);
}

void SoundPlayer::log(const QString& line)
{
    const QString logFile = qEnvironmentVariable("QZ_SOUND_LOG");
    if (logFile.isEmpty())
        return;
    // Keeps lines logged by different threads from mixing.
    std::lock_guard lock(m_logMutex);
    QFile file(logFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

void SoundPlayer::startOnce(const QString& file)
{
    if (!QFileInfo::exists(file))
        return;
    const std::optional<Player> player = findPlayer();
    if (!player)
        return;
    QProcess process;
    process.setProgram(player->program);
    process.setArguments(player->arguments + QStringList{file});
    silenceOutput(process);
    // Detached, so the sound outlives this local QProcess, whose destructor would kill an attached
    // child.
    process.startDetached();
}

void SoundPlayer::playCue(const QString& cue)
{
    if (!m_enabled)
        return;
    log(cue);
    startOnce(cueFile(cue));
}

void SoundPlayer::playFile(const QString& name)
{
    if (!m_enabled)
        return;
    const std::optional<QString> path = insideProgramFolder(name);
    if (!path)
        return;
    log(QStringLiteral("File:") + relativeToProgramFolder(*path));
    startOnce(*path);
}

void SoundPlayer::playFileLoop(const QString& name)
{
    if (!m_enabled)
        return;
    const std::optional<QString> path = insideProgramFolder(name);
    if (!path)
        return;
    log(QStringLiteral("Loop:") + relativeToProgramFolder(*path));
    startLoop(*path);
}

void SoundPlayer::playAlarm()
{
    if (!m_enabled)
        return;
    log(QStringLiteral("Alarm"));
    startLoop(cueFile(QStringLiteral("Alarm")));
}

void SoundPlayer::startLoop(const QString& file)
{
    // Comes before the checks, so a request for a missing file still ends the running loop.
    stopLoop();
    if (!QFileInfo::exists(file))
        return;
    const std::optional<Player> player = findPlayer();
    if (!player)
        return;
    std::lock_guard loopLock(m_loopMutex);
    {
        std::lock_guard lock(m_stopMutex);
        // stopLoop() has just left the flag true; without this reset the new thread would end
        // before its first run.
        m_stop = false;
    }
    const QStringList arguments = player->arguments + QStringList{file};
    // Program and arguments are captured by value because the thread outlives this call's locals.
    m_loop = std::thread([this, program = player->program, arguments] {
        const auto stopRequested = [this] {
            std::lock_guard lock(m_stopMutex);
            return m_stop;
        };
        while (!stopRequested()) {
            QProcess process;
            silenceOutput(process);
            process.start(program, arguments);
            while (!process.waitForFinished(int(kLoopPollInterval.count()))) {
                // waitForFinished() also returns false when the player failed to start. Leaving
                // here leads to the pause and another try, while a plain timeout goes on to the
                // stop check.
                if (process.state() == QProcess::NotRunning)
                    break;
                if (stopRequested()) {
                    process.kill();
                    process.waitForFinished();
                    return;
                }
            }
            std::unique_lock lock(m_stopMutex);
            // A stop cuts the pause short, and the predicate catches one that was set before the
            // wait began.
            m_stopChanged.wait_for(lock, kLoopPause, [this] { return m_stop; });
        }
    });
}

void SoundPlayer::stopLoop()
{
    // Held through the join so that m_loop cannot be replaced meanwhile. The loop thread never
    // takes this mutex, but it does need m_stopMutex, which is therefore released before joining.
    std::lock_guard loopLock(m_loopMutex);
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopChanged.notify_all();
    if (m_loop.joinable())
        m_loop.join();
}

} // namespace qz::common
