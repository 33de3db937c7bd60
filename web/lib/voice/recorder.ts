// The voice recorder: the microphone through the page's media capture, one recording at a time,
// in the first format the recorder supports, ticking once a second while it runs.
import { useCallback, useEffect, useRef, useState } from "react";

import { bytesToBase64 } from "@/lib/workspace";

import { extensionForType, RECORDING_TYPES } from "./formats";

export type RecorderPhase = "idle" | "recording" | "recorded" | "error";

export const CAPTURE = {
  insecure: "Microphone needs a secure context. Open ORVANE on http://localhost or the desktop app — not a LAN IP over http.",
  unavailable: "Microphone capture isn't available in this environment.",
  denied: "Microphone access denied. Allow microphone permission for ORVANE and try again.",
  notFound: "No microphone found. Connect a microphone and try again.",
  busy: "Microphone is unavailable — another app may be using it.",
  failed: "Could not access the microphone.",
  unsupported: "Audio recording isn't supported in this environment.",
  startFailed: "Could not start recording.",
} as const;

/** The message of a refused microphone request. */
export function captureError(error: unknown): string {
  const name = (error as { name?: unknown } | null)?.name;
  if (name === "NotAllowedError" || name === "SecurityError") return CAPTURE.denied;
  if (name === "NotFoundError" || name === "OverconstrainedError") return CAPTURE.notFound;
  if (name === "NotReadableError" || name === "AbortError") return CAPTURE.busy;
  return CAPTURE.failed;
}

/** The first supported type and its extension; the recorder's default ("") with "m4a" when none is. */
export function chooseFormat(isSupported: (type: string) => boolean): { type: string; ext: string } {
  return RECORDING_TYPES.find((f) => isSupported(f.type)) ?? { type: "", ext: "m4a" };
}

export interface Recorder {
  phase: RecorderPhase;
  seconds: number;
  errorMsg: string;
  previewUrl: string | null;
  ext: string;
  /** The finished recording's type. */
  mime: string;
  start(): Promise<void>;
  stop(): void;
  discard(): void;
  toBase64(): Promise<string | null>;
}

export function useRecorder(): Recorder {
  const [phase, setPhase] = useState<RecorderPhase>("idle");
  const [seconds, setSeconds] = useState(0);
  const [errorMsg, setErrorMsg] = useState("");
  const [previewUrl, setPreviewUrl] = useState<string | null>(null);
  const [ext, setExt] = useState("m4a");
  const [mime, setMime] = useState("");
  const recorder = useRef<MediaRecorder | null>(null);
  const stream = useRef<MediaStream | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const chunks = useRef<Blob[]>([]);
  const blob = useRef<Blob | null>(null);
  const discarding = useRef(false);
  const preview = useRef<string | null>(null);

  const release = useCallback(() => {
    stream.current?.getTracks().forEach((t) => t.stop());
    stream.current = null;
    if (timer.current) clearInterval(timer.current);
    timer.current = null;
  }, []);
  const forget = useCallback(() => {
    if (preview.current) URL.revokeObjectURL(preview.current);
    preview.current = null;
    setPreviewUrl(null);
    blob.current = null;
    chunks.current = [];
    setSeconds(0);
    setErrorMsg("");
    setPhase("idle");
  }, []);
  const fail = (message: string) => {
    setErrorMsg(message);
    setPhase("error");
  };

  const start = useCallback(async () => {
    if (recorder.current?.state === "recording") return;
    forget();
    const media = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
    if (!media?.getUserMedia) return fail(typeof window !== "undefined" && window.isSecureContext === false ? CAPTURE.insecure : CAPTURE.unavailable);
    let s: MediaStream;
    try {
      s = await media.getUserMedia({ audio: true });
    } catch (e) {
      return fail(captureError(e));
    }
    stream.current = s;
    const Rec = typeof MediaRecorder !== "undefined" ? MediaRecorder : null;
    const format = chooseFormat((t) => Rec?.isTypeSupported?.(t) === true);
    let rec: MediaRecorder | null = null;
    try {
      rec = Rec ? new Rec(s, format.type ? { mimeType: format.type } : undefined) : null;
    } catch {
      try {
        rec = Rec ? new Rec(s) : null;
      } catch {
        rec = null;
      }
    }
    if (!rec) {
      release();
      return fail(CAPTURE.unsupported);
    }
    discarding.current = false;
    chunks.current = [];
    rec.ondataavailable = (e) => {
      if (e.data && e.data.size > 0) chunks.current.push(e.data);
    };
    rec.onstop = () => {
      release();
      recorder.current = null;
      if (discarding.current) {
        discarding.current = false;
        forget();
        return;
      }
      const type = rec!.mimeType || format.type || "audio/mp4";
      const b = new Blob(chunks.current, { type });
      blob.current = b;
      setExt(extensionForType(type, format.ext));
      setMime(type);
      const url = URL.createObjectURL(b);
      preview.current = url;
      setPreviewUrl(url);
      setPhase("recorded");
    };
    try {
      rec.start();
    } catch {
      release();
      return fail(CAPTURE.startFailed);
    }
    recorder.current = rec;
    setPhase("recording");
    setSeconds(0);
    timer.current = setInterval(() => setSeconds((n) => n + 1), 1000);
  }, [forget, release]);

  const stop = useCallback(() => {
    if (recorder.current?.state === "recording") recorder.current.stop();
  }, []);

  const discard = useCallback(() => {
    if (recorder.current?.state === "recording") {
      discarding.current = true;
      recorder.current.stop();
    } else forget();
  }, [forget]);

  const toBase64 = useCallback(async () => {
    const b = blob.current;
    return b ? bytesToBase64(new Uint8Array(await b.arrayBuffer())) : null;
  }, []);

  useEffect(
    () => () => {
      if (recorder.current?.state === "recording") {
        discarding.current = true;
        recorder.current.stop();
      }
      release();
      if (preview.current) URL.revokeObjectURL(preview.current);
    },
    [release],
  );

  return { phase, seconds, errorMsg, previewUrl, ext, mime, start, stop, discard, toBase64 };
}
