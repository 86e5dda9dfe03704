#pragma once

#include <functional>

class QObject;

// SIGTERM and SIGINT (kill, the end of the desktop session, Ctrl-C) close the
// program as its own exit does, the database detached. The embedded database
// engine takes both signals for itself when it attaches the first database
// and finds them at their default action, and then leaves the program
// running; a handler set before that keeps them.
namespace SinaisEncerramento {

// Takes both signals: each is passed through a pipe, to be acted on outside
// any handler. Call first thing in main, before any other thread exists and
// before the first attachment.
void Instalar();

// The desktop: aAcao runs once, in the event loop of aContexto's thread, at
// the first signal.
void AoReceber(QObject* aContexto, std::function<void()> aAcao);

// The command line, whose commands run without an event loop: a thread
// waits for the signal and detaches every database of the process (the
// engine's own shutdown, which rolls back what was not committed), so that
// the command fails at its next database call and ends through its normal
// path; one still running after a few seconds (waiting on the network) is
// ended there, with 128 + the signal's number.
void EncerrarAoReceber();

// The signal received, 0 when none.
int SinalRecebido();

} // namespace SinaisEncerramento
