/*
 * Turns each reading of the burn state and completion fraction into one step. Progress is sent
 * only when its value in hundredths of a percent changes, and a status text only when a state is
 * entered. The previous state is a reference to the caller's int, so it carries across polls.
 * Failure or finishing ends the burn at once. Idle after writing ends it after kIdlePolls idle
 * readings.
 */
#include "BurnPoll.h"

#include <cmath>

#include "DiscBurner.h"

BurnPollStep CBurnPoll::Next(int state, double fraction) {
  BurnPollStep step;
  // NaN or infinite counts as 0, and the rest is clamped to 0..1; 0.12345 becomes 1235.
  const double clamped = std::isfinite(fraction) ? std::fmin(std::fmax(fraction, 0.0), 1.0) : 0.0;
  const int progress = static_cast<int>(10000 * clamped + 0.5);
  if (progress != m_lastSent) {
    step.sendProgress = true;
    step.progress = progress;
    m_lastSent = progress;
  }
  const int previous = m_lastState;
  m_lastState = state;
  switch (state) {
    case BD_BURN_FAILED:
      if (previous != BD_BURN_FAILED) step.text = "Burn Failed.";
      step.end = BURN_POLL_FAILED;
      return step;
    case BD_BURN_FINISHED:
      if (previous != BD_BURN_FINISHED) step.text = "Burn Finished.";
      // Done is sent only if 10000 was not already sent as progress.
      if (m_lastSent != 10000) {
        step.sendDone = true;
        m_lastSent = 10000;
      }
      step.end = BURN_POLL_SUCCEEDED;
      return step;
    case BD_BURN_WRITING:
      if (previous != BD_BURN_WRITING) step.text = "Write track...";
      m_wrote = true;
      m_idle = 0;
      break;
    case BD_BURN_CLOSING:
      if (previous != BD_BURN_CLOSING) step.text = "Verifying...";
      m_verified = true;
      m_idle = 0;
      break;
    case BD_BURN_IDLE:
      // Idle once writing was seen: the burn is over without a result.
      if (m_wrote) {
        step.sleepMs = kIdleMs;
        // Four idle readings, each 1000 ms apart, end the burn; success only if closing was seen.
        if (++m_idle >= kIdlePolls) {
          step.sleepMs = 0;
          step.end = m_verified ? BURN_POLL_SUCCEEDED : BURN_POLL_FAILED;
          if (!m_verified) step.text = "Burn Failed.";
          return step;
        }
        return step;
      }
      break;
    default:
      break;
  }
  step.sleepMs = kPollMs;
  return step;
}
