// The AI edit of a part of a document in an annotate mode: the edit box opened on a part, the
// rewrite of that part with the instruction typed, and the text saved with the answer in the
// part's place. Any change of the text closes the box and clears the error; an answer that comes
// back after the text changed is not put in (its range no longer means the same).
import { useEffect, useRef, useState } from "react";

import type { AiBoxRect } from "@/components/shared";
import { useI18n } from "@/lib/i18n";

export interface AnnotateBox<T> {
  rect: AiBoxRect;
  /** The part's text as the box quotes it. */
  quote: string;
  target: T;
}

export interface AnnotateEditOptions<T> {
  text: string;
  /** The part's range in `text`, or a dictionary key of the message that refuses it. */
  rangeOf: (target: T, text: string) => { start: number; end: number } | { refused: string };
  /** Answers the part's new source. */
  rewrite: (source: string, instruction: string) => Promise<string>;
  save: (text: string) => Promise<void> | void;
}

/** A rejection's own message, else null. */
function messageOf(error: unknown): string | null {
  if (error instanceof Error) return error.message.trim() === "" ? null : error.message;
  return typeof error === "string" && error.trim() !== "" ? error : null;
}

export function useAnnotateEdit<T>({ text, rangeOf, rewrite, save }: AnnotateEditOptions<T>) {
  const { t } = useI18n();
  const [box, setBox] = useState<AnnotateBox<T> | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [shown, setShown] = useState(text);
  if (shown !== text) {
    setShown(text);
    setBox(null);
    setError("");
  }
  const latest = useRef({ text, busy, box });
  latest.current = { text, busy, box };
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => void (live.current = false);
  }, []);

  const open = (next: AnnotateBox<T>) => {
    if (latest.current.busy) return;
    setError("");
    setBox(next);
  };
  const close = () => {
    if (!latest.current.busy) setBox(null);
  };

  const submit = async (instruction: string) => {
    const current = latest.current;
    if (!current.box || current.busy) return;
    const base = current.text;
    const range = rangeOf(current.box.target, base);
    if ("refused" in range) {
      setError(t(range.refused));
      return;
    }
    setBusy(true);
    latest.current = { ...latest.current, busy: true };
    setError("");
    const report = (message: string) => live.current && setError(message);
    try {
      const answer = await rewrite(base.slice(range.start, range.end), instruction);
      if (answer.trim() === "") return report(t("file.annotate.emptyResponse"));
      if (latest.current.text !== base) return report(t("file.annotate.selectionInvalid"));
      await save(base.slice(0, range.start) + answer + base.slice(range.end));
      if (live.current) setBox(null);
    } catch (e) {
      report(messageOf(e) ?? t("file.annotate.editFailed"));
    } finally {
      latest.current = { ...latest.current, busy: false };
      if (live.current) setBusy(false);
    }
  };

  return { box, busy, error, open, close, submit: (instruction: string) => void submit(instruction) };
}

/** Leaves the mode on Escape while no box is open and nothing runs (keys the page already took are left alone). */
export function useEscapeLeaves(onExit: (() => void) | undefined, blocked: boolean): void {
  const latest = useRef({ onExit, blocked });
  latest.current = { onExit, blocked };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented || latest.current.blocked || !latest.current.onExit) return;
      e.preventDefault();
      latest.current.onExit();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
