// The gray levels of a run of colours, three bytes each (red, green, blue), as hostGrayLevel gives
// them one at a time. A pixmap's conversion to gray spends nearly all its time here, so the run
// is taken thirty-two colours a step with AVX2 or sixteen with SSE2 where the processor has them;
// the colour-at-a-time loop stays as the reference the block paths are tested against, and for
// processors without either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/processor_features.h"

// The colours a step of the SSE2 block path takes (AVX2 takes twice as many); a run's last
// count % grayBlockColors colours go one at a time.
constexpr std::size_t grayBlockColors = 16;

// Writes count gray levels to out from the count colours at rgb (3 * count bytes): the block
// path where the processor can run it, else grayLevelsOneAtATime.
void grayLevels(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out);

// The reference: hostGrayLevel for each colour in turn.
void grayLevelsOneAtATime(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out);

#if defined(PROCESSOR_SSE2_CODE)
// The SSE2 block path; only for a processor that processorHasSse2 accepts. Reads no byte past the
// run's last colour and writes none past out[count - 1].
void grayLevelsSse2(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out);
#endif

#if defined(PROCESSOR_AVX2_CODE)
// The same for a processor that processorHasAvx2 accepts (and so processorHasSse2 too).
void grayLevelsAvx2(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out);
#endif
