"use client";
// Keeps a document's failure inside its pane: a view that throws while opening (a parse, a mount)
// is replaced by the document's text, read-only, with the error and a way to try the view again.
// The failure is remembered, so a restored tab opens in this state rather than failing again.
import { Component, type ReactNode, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { useNote } from "@/lib/workspace/data";
import { clearFailed, failureOf, markFailed, type DocRef } from "@/lib/workspace/tabs";

function FailedDocument({ docRef, name, message, onRetry }: { docRef: DocRef; name: string; message: string; onRetry: () => void }) {
  const { t } = useI18n();
  const note = useNote(docRef.root, docRef.relPath);
  const [plain, setPlain] = useState(false);
  return (
    <article className="orv-doc orv-doc--failed" data-failed="">
      <h1 className="orv-doc__title">{name}</h1>
      {!plain && (
        <div className="orv-doc__failure" role="alert">
          <p>{t("editor.open.failed")}</p>
          <p className="orv-doc__error">{message}</p>
          <div className="orv-doc__failure-actions">
            <button type="button" className="orv-doc__show-text" onClick={() => setPlain(true)}>
              {t("editor.open.showText")}
            </button>
            <button type="button" className="orv-doc__retry" onClick={onRetry}>
              {t("editor.open.retry")}
            </button>
          </div>
        </div>
      )}
      <pre className="orv-doc__text" aria-readonly="true">
        {note.data ? note.data.markdownBody : note.isPending ? t("common.loading") : ""}
      </pre>
    </article>
  );
}

interface Props {
  docRef: DocRef;
  name: string;
  children: ReactNode;
}

export class DocumentBoundary extends Component<Props, { message: string | null }> {
  constructor(props: Props) {
    super(props);
    this.state = { message: failureOf(props.docRef) };
  }

  static getDerivedStateFromError(error: unknown): { message: string } {
    return { message: error instanceof Error && error.message ? error.message : String(error) };
  }

  componentDidCatch(error: unknown): void {
    markFailed(this.props.docRef, error instanceof Error && error.message ? error.message : String(error));
  }

  componentDidUpdate(prev: Props): void {
    if (prev.docRef.root !== this.props.docRef.root || prev.docRef.relPath !== this.props.docRef.relPath) {
      this.setState({ message: failureOf(this.props.docRef) });
    }
  }

  render(): ReactNode {
    const { message } = this.state;
    if (message == null) return this.props.children;
    return (
      <FailedDocument
        docRef={this.props.docRef}
        name={this.props.name}
        message={message}
        onRetry={() => {
          clearFailed(this.props.docRef);
          this.setState({ message: null });
        }}
      />
    );
  }
}
