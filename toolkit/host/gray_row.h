// The gray levels of a run of colours, three bytes each (red, green, blue), as hostGrayLevel gives
// them one at a time. A pixmap's conversion to gray spends nearly all its time here, so the run
// is taken sixteen colours a step with SSE2 where the processor has it; the colour-at-a-time
// loop stays as the reference the block path is tested against, and for processors without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/processor_features.h"

// The colours a step of the block path takes; a run's last count % grayBlockColors colours go
// one at a time.
constexpr std::size_t grayBlockColors = 16;

// Writes count gray levels to out from the count colours at rgb (3 * count bytes): the block
// path where the processor can run it, else grayLevelsOneAtATime.
void grayLevels(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out);

// The reference: hostGrayLevel for each colour in turn.
void grayLevelsOneAtATime(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out);

#if defined(PROCESSOR_SSE2_CODE)
// The block path; only for a processor that processorHasSse2 accepts. Reads no byte past the
// run's last colour and writes none past out[count - 1].
void grayLevelsSse2(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out);
#endif
