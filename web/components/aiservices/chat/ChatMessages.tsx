"use client";
// The conversation: the empty texts of its kind, the user's messages with their attachments,
// the answers as Markdown, errors, and the tool rows with their state and a detail to unfold.
import { memo, useState } from "react";

import { dataUrl, type ChatAttachment, type DisplayMessage } from "@/lib/ai";
import { useI18n } from "@/lib/i18n";

import { ChatMarkdown, type ChatMarkdownProps } from "./ChatMarkdown";

export type EmptyKind = "workspace" | "agent" | "global";

const EMPTY_PREFIX: Record<EmptyKind, string> = { workspace: "chat.empty", agent: "chat.agent.empty", global: "chat.global.empty" };

export function ChatEmpty({ kind }: { kind: EmptyKind }) {
  const { t } = useI18n();
  const p = EMPTY_PREFIX[kind];
  return (
    <div className="orv-chat__empty">
      <div className="orv-chat__emptyTitle">{t(`${p}.title`)}</div>
      <ul>
        {[1, 2, 3, 4].map((n) => (
          <li key={n}>{t(`${p}.hint${n}`)}</li>
        ))}
      </ul>
    </div>
  );
}

export function AttachmentThumbs({ attachments }: { attachments: readonly ChatAttachment[] }) {
  return (
    <div className="orv-chat__atts">
      {attachments.map((a) =>
        a.kind === "image" && a.dataBase64 ? (
          <img key={a.id} className="orv-chat__thumb" src={dataUrl(a)} alt={a.name} title={a.name} />
        ) : (
          <span key={a.id} className="orv-chat__attName">
            📎 {a.name}
          </span>
        ),
      )}
    </div>
  );
}

const STATE_MARK = { running: "⏳", done: "✓", error: "⚠", declined: "⊘" } as const;

function ToolRow({ message }: { message: Extract<DisplayMessage, { kind: "tool" }> }) {
  const [open, setOpen] = useState(false);
  return (
    <div className={`orv-chat__tool orv-chat__tool--${message.state}`} data-tool={message.tool} data-state={message.state}>
      <span className="orv-chat__toolMark" aria-hidden="true">
        {STATE_MARK[message.state]}
      </span>
      {message.detail ? (
        <button type="button" className="orv-chat__toolLabel" aria-expanded={open} onClick={() => setOpen(!open)}>
          {message.label}
        </button>
      ) : (
        <span className="orv-chat__toolLabel">{message.label}</span>
      )}
      {open && message.detail ? <pre className="orv-chat__toolDetail">{message.detail}</pre> : null}
    </div>
  );
}

type LinkProps = Omit<ChatMarkdownProps, "text">;

const MessageRow = memo(function MessageRow({ message, links }: { message: DisplayMessage; links: LinkProps }) {
  switch (message.kind) {
    case "user":
      return (
        <div className="orv-chat__msg orv-chat__msg--user">
          {message.attachments?.length ? <AttachmentThumbs attachments={message.attachments} /> : null}
          {message.text ? <div className="orv-chat__userText">{message.text}</div> : null}
        </div>
      );
    case "assistant":
      return (
        <div className="orv-chat__msg orv-chat__msg--assistant">
          <ChatMarkdown text={message.text} {...links} />
        </div>
      );
    case "error":
      return (
        <div className="orv-chat__msg orv-chat__msg--error" role="alert">
          {message.text}
        </div>
      );
    default:
      return <ToolRow message={message} />;
  }
});

export function ChatMessages({ messages, links }: { messages: readonly DisplayMessage[]; links: LinkProps }) {
  return (
    <>
      {messages.map((m) => (
        <MessageRow key={m.id} message={m} links={links} />
      ))}
    </>
  );
}
