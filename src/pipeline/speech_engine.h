#pragma once

#include "transcript_segment.h"

#include "common/error.h"

#include <QCoro/QCoroTask>

class QThreadPool;

// The choice of speech engine and the platform recogniser.
namespace harklog::speech_engine {

// The engine a transcription uses, as a value of the "sttMethod" preference:
// whisper when it is usable (this build carries it and a model is found) and
// either the user chose it or the platform engine cannot do Japanese at all;
// the platform engine otherwise.
QString chooseMethod(const QString &setting, bool whisperUsable, bool platformHasJapanese);

// The engine the next transcription will use, for the settings and the
// transcribe menu to show. Reads the preferences and looks for models each time.
QString effectiveSTTMethod();

// The platform engine's word for having no Japanese; a build without whisper
// adds where whisper comes from.
QString japaneseUnsupportedMessage();

// The general error: domain "Quorvix", code 1.
Error makeError(const QString &message);

// Transcribes a local audio file with the current engine. Start it on the main
// thread; `progress` is called there.
QCoro::Task<Result<TranscriptSegments>> transcribe(QString path, ProgressFn progress);

// The platform route for one language (a BCP 47 tag); transcribe() asks for "ja-JP".
QCoro::Task<Result<TranscriptSegments>> recognizeWithPlatform(QString path, QString language, ProgressFn progress);

// The pool that carries decoding and recognition, so that the global pool is never blocked.
QThreadPool &speechPool();

} // namespace harklog::speech_engine
