// A recording turned into text by the user's transcription method: OpenRouter's speech model,
// the system recogniser (PocketSphinx) on this computer, or local whisper with the system
// recogniser as its fallback.
import { openRouterAccess } from "@/lib/ai";
import { errorText, invoke, isDesktop } from "@/lib/client";
import { type AiCallSettings, QWEN_ASR_MODEL, type TranscribeMethod } from "@/lib/settings";

import { inputAudioFormat } from "./formats";

export const NO_TRANSCRIBE_KEY =
  "OpenRouter API Key가 설정되지 않았습니다. Settings에서 전사용 키를 입력하거나 제공자를 OpenRouter로 설정하세요.";
export const SYSTEM_DESKTOP_ONLY = "PocketSphinx는 데스크톱 앱에서만 사용할 수 있습니다.";
export const WHISPER_DESKTOP_ONLY = "로컬 Whisper 전사는 데스크톱 앱에서만 사용할 수 있습니다.";
export const BOTH_FAILED = "로컬 Whisper 전사에 실패해 PocketSphinx 로 폴백했지만 그것도 실패했습니다.";
export const TRANSCRIBE_PROMPT = "이 오디오를 정확히 전사해줘 (원어 그대로). 화자 구분이 가능하면 '화자1:' 처럼 표시하고, 전사 텍스트만 출력해줘.";

export interface TranscriptionMethod {
  id: TranscribeMethod;
  desktopOnly: boolean;
  needsOpenRouterKey: boolean;
  editableModel: boolean;
}

export const TRANSCRIPTION_METHODS: readonly TranscriptionMethod[] = [
  { id: "openrouter-qwen", desktopOnly: false, needsOpenRouterKey: true, editableModel: true },
  { id: "apple", desktopOnly: true, needsOpenRouterKey: false, editableModel: false },
  { id: "whisper", desktopOnly: true, needsOpenRouterKey: false, editableModel: false },
];

/** The method of the settings: unset is "whisper", an unknown id the first method. */
export function methodOf(id: string | null | undefined): TranscriptionMethod {
  if (id == null || id === "") return TRANSCRIPTION_METHODS[2];
  return TRANSCRIPTION_METHODS.find((m) => m.id === id) ?? TRANSCRIPTION_METHODS[0];
}

/** The key transcription uses: its own, else the main profile's when that is OpenRouter. */
export function transcribeKey(s: Pick<AiCallSettings, "provider" | "apiKey" | "transcribeApiKey">): string {
  const own = (s.transcribeApiKey ?? "").trim();
  if (own !== "") return own;
  return s.provider === "openrouter" ? (s.apiKey ?? "").trim() : "";
}

/** Whether the method can run here. */
export function canTranscribe(s: AiCallSettings, desktop = isDesktop()): boolean {
  const m = methodOf(s.transcribeMethod);
  return (!m.desktopOnly || desktop) && (!m.needsOpenRouterKey || transcribeKey(s) !== "");
}

export interface AudioToTranscribe {
  base64: string;
  mime: string;
  root: string;
  relPath: string;
}

const systemRecogniser = (s: AiCallSettings, a: AudioToTranscribe) =>
  invoke<string>("transcribe_apple", { root: a.root, relPath: a.relPath, locale: (s.transcribeLocale ?? "").trim() });

export async function transcribe(s: AiCallSettings, audio: AudioToTranscribe): Promise<string> {
  const method = methodOf(s.transcribeMethod).id;
  if (method === "openrouter-qwen") {
    const key = transcribeKey(s);
    if (key === "") throw new Error(NO_TRANSCRIBE_KEY);
    const json = await openRouterAccess().post(key, {
      model: (s.transcribeModel ?? "").trim() || QWEN_ASR_MODEL,
      messages: [
        {
          role: "user",
          content: [
            { type: "text", text: TRANSCRIBE_PROMPT },
            { type: "input_audio", input_audio: { data: audio.base64, format: inputAudioFormat(audio.mime) } },
          ],
        },
      ],
    });
    const choices = json.choices;
    const content = Array.isArray(choices) ? (choices[0] as { message?: { content?: unknown } } | undefined)?.message?.content : undefined;
    return typeof content === "string" ? content : "";
  }
  if (method === "apple") {
    if (!isDesktop()) throw new Error(SYSTEM_DESKTOP_ONLY);
    return systemRecogniser(s, audio);
  }
  if (!isDesktop()) throw new Error(WHISPER_DESKTOP_ONLY);
  try {
    return await invoke<string>("transcribe_whisper", { root: audio.root, relPath: audio.relPath });
  } catch (whisper) {
    try {
      return await systemRecogniser(s, audio);
    } catch (system) {
      throw new Error(`${BOTH_FAILED}\n· Whisper: ${errorText(whisper)}\n· PocketSphinx: ${errorText(system)}`);
    }
  }
}

