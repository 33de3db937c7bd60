"use client";
// The AI edit box: an instruction for what is selected (blocks of a note, a region of a page),
// placed by the selection.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { useI18n } from "@/lib/i18n";

import { AI_BOX_WIDTH, aiBoxPosition, quotedSelection, type Rect } from "./aiBox";

export function Sparkle() {
  return (
    <svg width="14" height="14" viewBox="0 0 24 24" aria-hidden="true" fill="currentColor">
      <path d="M12 2l2.2 6.3L20.5 10l-6.3 2.2L12 18.5l-2.2-6.3L3.5 10l6.3-1.7z" />
    </svg>
  );
}

export function AiEditBox(props: {
  rect: Rect | null;
  selectedText: string;
  busy: boolean;
  error: string;
  onSubmit: (instruction: string) => void;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const { rect, selectedText, busy, error, onSubmit, onClose } = props;
  const [instruction, setInstruction] = useState("");
  const boxRef = useRef<HTMLDivElement | null>(null);
  const areaRef = useRef<HTMLTextAreaElement | null>(null);
  const [pos, setPos] = useState({ left: 8, top: 120 });
  const latest = useRef({ busy, onClose });
  latest.current = { busy, onClose };

  useLayoutEffect(() => {
    const place = () => setPos(aiBoxPosition(rect, boxRef.current?.offsetHeight ?? 0, { width: window.innerWidth, height: window.innerHeight }));
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [rect, error, busy]);

  useEffect(() => areaRef.current?.focus(), []);

  useEffect(() => {
    const down = (e: PointerEvent) => {
      if (boxRef.current && !boxRef.current.contains(e.target as Node) && !latest.current.busy) latest.current.onClose();
    };
    document.addEventListener("pointerdown", down, true);
    return () => document.removeEventListener("pointerdown", down, true);
  }, []);

  const submit = () => {
    if (!busy && instruction.trim() !== "") onSubmit(instruction);
  };

  return createPortal(
    <div
      ref={boxRef}
      className="orv-ai-box"
      role="dialog"
      aria-label={t("editor.ai.title")}
      style={{ position: "fixed", left: pos.left, top: pos.top, width: AI_BOX_WIDTH, zIndex: 1000 }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          if (!busy) onClose();
        } else if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          submit();
        }
      }}
    >
      <div className="orv-ai-box__head">
        <Sparkle />
        <span className="orv-ai-box__title">{t("editor.ai.title")}</span>
        {selectedText.trim() !== "" && <span className="orv-ai-box__quote">{quotedSelection(selectedText)}</span>}
      </div>
      <textarea
        ref={areaRef}
        className="orv-ai-box__input"
        rows={3}
        value={instruction}
        disabled={busy}
        placeholder={t("editor.ai.placeholder")}
        onChange={(e) => setInstruction(e.target.value)}
      />
      {error && <div className="orv-ai-box__error">{error}</div>}
      <div className="orv-ai-box__foot">
        <span className="orv-ai-box__hint">{t("editor.ai.hint")}</span>
        <button type="button" className="orv-ai-box__apply" disabled={busy || instruction.trim() === ""} onClick={submit}>
          {busy ? t("editor.ai.applying") : t("editor.ai.apply")}
        </button>
      </div>
    </div>,
    document.body,
  );
}
