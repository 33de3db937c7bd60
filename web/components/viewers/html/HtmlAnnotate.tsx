"use client";
// An HTML page in the AI edit mode: the page framed with its regions marked, a click on a region
// opens the AI edit box there with the region's text, and the answer replaces the region's source
// in the file. Only messages from this frame's own window, with this viewer's token, are heard.
import { useEffect, useMemo, useRef, useState } from "react";

import { AiEditBox } from "@/components/shared";
import { useI18n } from "@/lib/i18n";

import { instrumentHtml, readAnnotateMessage, regionText } from "../../../lib/viewers/htmlAnnotate";
import { AnnotateBar } from "../annotate/AnnotateBar";
import { useAnnotateEdit, useEscapeLeaves } from "../annotate/useAnnotateEdit";

export interface HtmlAnnotateProps {
  text: string;
  previewUrl?: string | null;
  onRewrite: (request: { html: string; instruction: string }) => Promise<string>;
  onSave: (text: string) => Promise<void> | void;
  onExit?: () => void;
}

function newToken(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

export function HtmlAnnotate({ text, previewUrl, onRewrite, onSave, onExit }: HtmlAnnotateProps) {
  const { t } = useI18n();
  const [token] = useState(newToken);
  const frame = useRef<HTMLIFrameElement>(null);
  const page = useMemo(() => instrumentHtml(text, { token, previewUrl }), [text, token, previewUrl]);
  const regions = useRef(page.regions);
  regions.current = page.regions;
  const [ready, setReady] = useState(false);

  const edit = useAnnotateEdit<{ rid: number }>({
    text,
    rangeOf: ({ rid }) => regions.current[rid] ?? { refused: "file.annotate.selectionInvalid" },
    rewrite: (html, instruction) => onRewrite({ html, instruction }),
    save: onSave,
  });
  const latest = useRef(edit);
  latest.current = edit;
  useEscapeLeaves(onExit, edit.box != null || edit.busy);

  useEffect(() => setReady(false), [page.html]);
  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      // the frame's window, not just its token: another frame or window cannot speak for it
      const own = frame.current?.contentWindow;
      if (!own || event.source !== own) return;
      const message = readAnnotateMessage(event.data, token);
      if (!message) return;
      if (message.kind === "ready") setReady(true);
      else if (message.kind === "dismiss") latest.current.close();
      else {
        const at = frame.current!.getBoundingClientRect();
        const left = at.left + frame.current!.clientLeft + message.rect.left;
        const top = at.top + frame.current!.clientTop + message.rect.top;
        const region = regions.current[message.rid];
        latest.current.open({
          rect: { left, top, bottom: top + message.rect.height },
          quote: region ? regionText(text, region) : "",
          target: { rid: message.rid },
        });
      }
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, [token, text]);

  return (
    <div className="orv-fv__annotate">
      <AnnotateBar error={edit.error} onExit={onExit} />
      <iframe
        ref={frame}
        className="orv-fv__html orv-fv__html--annotate"
        sandbox="allow-scripts"
        srcDoc={page.html}
        title={t("file.iframe.htmlAnnotate")}
        data-ready={ready ? "true" : undefined}
      />
      {edit.box && (
        <AiEditBox
          rect={edit.box.rect}
          selectedText={edit.box.quote}
          busy={edit.busy}
          error={edit.error}
          onSubmit={edit.submit}
          onClose={edit.close}
        />
      )}
    </div>
  );
}
