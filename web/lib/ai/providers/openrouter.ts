// OpenRouter's free models and their rate limits. Requests to a ":free" model start at least
// 4,000 ms apart across the whole page (each caller reserves its slot at once, then waits); a
// 429 that says "free-models-per-min" is sent once more after the limit's reset; and a ":free"
// model still refused with a 429 hands the call to the other free models in turn. A model the
// user pays for is never swapped for another vendor's: its 429 is the caller's error.
import { sleep, type PostAnswer } from "./transport";

export const FREE_SPACING_MS = 4_000;
export const RESET_MARGIN_MS = 250;
export const DEFAULT_RESET_MS = 60_000;
export const FALLBACK_MODELS: readonly string[] = ["nvidia/nemotron-3-ultra-550b-a55b:free", "nex-agi/nex-n2-pro:free"];

export const isFreeModel = (model: string): boolean => model.endsWith(":free");

// the page's one next free slot, shared by every caller
let nextFreeSlot = 0;

/** Forgets the reserved slots (tests start each case afresh). */
export function resetFreeSlots(): void {
  nextFreeSlot = 0;
}

/** Reserves the next free slot now and waits for it. */
export function takeFreeSlot(signal?: AbortSignal): Promise<void> {
  const now = Date.now();
  const slot = Math.max(now, nextFreeSlot);
  nextFreeSlot = slot + FREE_SPACING_MS;
  return sleep(slot - now, signal);
}

/**
 * When a rate limit resets (ms since the epoch): the "X-RateLimit-Reset" header, else that name's
 * number in the body; seconds below 1e10, milliseconds above; none (or not positive) is a minute from now.
 */
export function resetTime(header: string | null, body: string, now: number): number {
  const raw = header ?? /X-RateLimit-Reset\\?["']?\s*[:=]\s*\\?["']?(\d+(?:\.\d+)?)/i.exec(body)?.[1] ?? null;
  const value = raw == null || raw.trim() === "" ? NaN : Number(raw);
  if (!Number.isFinite(value) || value <= 0) return now + DEFAULT_RESET_MS;
  return value < 10_000_000_000 ? value * 1000 : value;
}

/**
 * One OpenRouter request for `model`: spaced when the model is free, and sent once more after
 * the reset when the answer is a 429 of the free models' per-minute limit.
 */
export async function sendSpaced(model: string, send: () => Promise<PostAnswer>, signal?: AbortSignal): Promise<PostAnswer> {
  const free = isFreeModel(model);
  if (free) await takeFreeSlot(signal);
  const answer = await send();
  if (answer.status !== 429 || !answer.body.includes("free-models-per-min")) return answer;
  const now = Date.now();
  const retryAt = Math.max(now + RESET_MARGIN_MS, resetTime(answer.header("X-RateLimit-Reset"), answer.body, now) + RESET_MARGIN_MS);
  nextFreeSlot = Math.max(nextFreeSlot, retryAt);
  await sleep(retryAt - now, signal);
  if (free) await takeFreeSlot(signal);
  return send();
}

const isRateLimited = (error: unknown) => error instanceof Error && error.message.startsWith("openrouter 429:");

/**
 * The call for the chosen model; when that model is a free one and the call fails with a 429,
 * the same call with each fallback model not yet tried. Any other failure ends it at once; when
 * all are refused, the last 429 is raised.
 */
export async function withFallback<T>(model: string, call: (model: string) => Promise<T>): Promise<T> {
  try {
    return await call(model);
  } catch (error) {
    if (!isFreeModel(model) || !isRateLimited(error)) throw error;
    let last = error;
    for (const next of FALLBACK_MODELS) {
      if (next === model) continue;
      try {
        return await call(next);
      } catch (e) {
        if (!isRateLimited(e)) throw e;
        last = e;
      }
    }
    throw last;
  }
}
