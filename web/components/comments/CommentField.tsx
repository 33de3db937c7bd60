"use client";
// A text area for a comment, a reply or an edit: Cmd or Ctrl with Enter submits; the submit
// button is disabled while the text is blank.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";

interface Props {
  initial?: string;
  placeholder: string;
  submitLabel: string;
  onSubmit(body: string): void;
  onCancel?(): void;
  className?: string;
}

export function CommentField({ initial = "", placeholder, submitLabel, onSubmit, onCancel, className }: Props) {
  const { t } = useI18n();
  const [text, setText] = useState(initial);
  const blank = text.trim() === "";
  const submit = () => {
    if (blank) return;
    onSubmit(text);
    setText("");
  };
  return (
    <div className={className ? `orv-cmtfield ${className}` : "orv-cmtfield"}>
      <textarea
        className="orv-cmtfield__text"
        value={text}
        placeholder={placeholder}
        aria-label={placeholder}
        rows={3}
        autoFocus={initial !== "" || onCancel != null}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
            e.preventDefault();
            submit();
          }
        }}
      />
      <div className="orv-cmtfield__buttons">
        {onCancel && (
          <button type="button" onClick={onCancel}>
            {t("comments.cancel")}
          </button>
        )}
        <button type="button" className="orv-cmtfield__submit" disabled={blank} onClick={submit}>
          {submitLabel}
        </button>
      </div>
    </div>
  );
}
