// The transcription methods' labels as the settings and the minutes dialog show them.
import type { TFunction } from "@/lib/i18n";
import type { TranscribeMethod } from "@/lib/settings";

export function methodLabel(t: TFunction, id: TranscribeMethod): string {
  if (id === "openrouter-qwen") return "OpenRouter Qwen3-ASR";
  return t(id === "apple" ? "settings.transcribe.method.apple" : "settings.transcribe.method.whisper");
}
