#pragma once

#include "transcript_segment.h"

#include "common/error.h"

#include <QCoro/QCoroTask>

class QThreadPool;

// The choice of speech engine and the platform recogniser.
namespace harklog::speech_engine {

// "whisper" when the user chose it, this build carries whisper and a model is
// installed; "apple" (the platform recogniser) otherwise. Reads the preferences each time.
QString currentMethod();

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
