"use client";
// The topic menu (right-click on a topic of an editable file), kept 8 px inside the window:
// every operation on the topic, its links, its look and splitting it off.
import { type ReactNode, useLayoutEffect, useRef, useState } from "react";

import { useEscapeClose } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import {
  BORDER_STYLES,
  branchLabel,
  changeTopic,
  deleteTopic,
  findParent,
  findTopic,
  presetFields,
  presetOf,
  reminderRefCount,
  STYLE_PRESETS,
  subtreeReminderIds,
  subtreeReminderItems,
  splitBranch,
  splitToDocument,
  splitToSheet,
  TEXT_STYLES,
  taskOf,
  TOPIC_ICON_IDS,
  toggledBorder,
  toggledIcon,
  toggledTextStyle,
  toggledWidth,
  type Topic,
  type TopicFields,
  topicPriority,
  withDone,
  withImportedReminders,
  withoutReminderRefs,
  withoutRef,
  withRef,
} from "@/lib/mindmap";

import { topicIcon } from "./icons";
import { refLabel } from "./MindmapTopic";
import type { MindmapEditorProps } from "./types";
import type { MindmapEditorModel } from "./useMindmapEditor";

export interface TopicMenuProps {
  model: MindmapEditorModel;
  topicId: string;
  at: { x: number; y: number };
  host: MindmapEditorProps;
  onClose(): void;
  onMemo(id: string): void;
  onComments(id: string): void;
  onSuggest?(id: string): void;
  onReview?(id: string): void;
  /** Makes reminders of the subtree's unlinked topics; absent without a host that makes them. */
  onCreateReminders?(id: string): void;
  /** A creation is running (the item waits for it). */
  creatingReminders?: boolean;
}

const MARGIN = 8;

function Item({ children, onClick, disabled, title }: { children: ReactNode; onClick(): void; disabled?: boolean; title?: string }) {
  return (
    <button type="button" role="menuitem" className="orv-mm__menu-item" disabled={disabled} title={title} onClick={onClick}>
      {children}
    </button>
  );
}

export function TopicMenu({ model: m, topicId, at, host, onClose, onMemo, onComments, onSuggest, onReview, onCreateReminders, creatingReminders }: TopicMenuProps) {
  const { t } = useI18n();
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState(at);
  useEscapeClose(onClose);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const { width, height } = el.getBoundingClientRect();
    setPos({
      x: Math.max(MARGIN, Math.min(at.x, window.innerWidth - width - MARGIN)),
      y: Math.max(MARGIN, Math.min(at.y, window.innerHeight - height - MARGIN)),
    });
  }, [at]);
  const topic = findTopic(m.sheet.root, topicId);
  if (!topic) return null;
  const isRoot = topic.id === m.sheet.root.id;
  const sheetOps = host.allowSheetOps ?? true;
  const done = !!taskOf(topic.title)?.checked;
  const prio = topicPriority(topic);
  const preset = presetOf(topic);
  const emptyLabel = t("file.mindmap.emptyTopic");

  const run = (fn: () => void) => () => {
    onClose();
    fn();
  };
  const set = (fn: (t: Topic) => TopicFields | null) => m.changeRoot((r) => changeTopic(r, topicId, fn));
  const keep = (fn: (t: Topic) => TopicFields | null) => () => set(fn);

  const splitSheet = () => {
    const next = splitToSheet(m.doc, m.sheet.id, topicId, branchLabel(topic, emptyLabel), host.resolveNewSheetId);
    if (next) m.changeSheets(next);
  };
  const splitFile = async () => {
    const made = splitToDocument(m.sheet, topicId, branchLabel(topic, emptyLabel));
    if (!made || !host.onSplitToFile) return;
    const parent = findParent(m.sheet.root, topicId);
    if (!(await host.onSplitToFile(made.doc, branchLabel(topic, emptyLabel)))) return;
    m.changeSheet((s) => splitBranch(s, topicId)?.sheet ?? s);
    m.select(parent?.id ?? m.sheet.root.id);
  };
  const pick = () => host.onPickRef?.("doc", (r) => set((x) => withRef(x, r)));
  // the answer may come after other changes: each applies to the sheet the menu was opened on
  const sheetId = m.sheet.id;
  const pickReminder = () => host.onPickRef?.("reminder", (r) => m.changeRoot((root) => changeTopic(root, topicId, (x) => withRef(x, r)), sheetId));
  const importReminders = () =>
    host.onPickReminderNodes?.(subtreeReminderIds(m.sheet.root, topicId), (picked) =>
      m.changeRoot((root) => withImportedReminders(root, topicId, picked).root, sheetId),
    );
  const reminders = !!host.canAttachReminder;
  const unlinked = reminders && onCreateReminders ? subtreeReminderItems(m.sheet.root, topicId).length : 0;
  const linkedHere = reminderRefCount(topic);

  return (
    <div className="orv-mm__menu-overlay" onPointerDown={(e) => e.target === e.currentTarget && onClose()} onContextMenu={(e) => e.preventDefault()}>
      <div ref={ref} className="orv-mm__menu" role="menu" style={{ left: pos.x, top: pos.y }}>
        <Item onClick={run(() => m.startEdit(topicId))}>{t("file.mindmap.rename")} (F2)</Item>
        <Item onClick={run(() => onMemo(topicId))}>{t(topic.note ? "file.mindmap.memoEdit" : "file.mindmap.memoAdd")}</Item>
        <Item onClick={run(() => onComments(topicId))}>
          {topic.comments?.length ? t("file.mindmap.comments.open", { count: topic.comments.length }) : t("file.mindmap.comments.add")}
        </Item>
        <Item onClick={run(() => m.changeRoot((r) => changeTopic(r, topicId, (x) => ({ title: withDone(x.title, !done) }))))}>
          {t(done ? "file.mindmap.markUndone" : "file.mindmap.markDone")}
        </Item>
        <Item onClick={run(() => m.addChildTo(topicId))}>{t("file.mindmap.addChild")} (Tab)</Item>
        {!isRoot && <Item onClick={run(() => m.addSiblingOf(topicId))}>{t("file.mindmap.addSibling")} (Enter)</Item>}
        {topic.children.length > 0 && (
          <Item onClick={run(() => m.toggleFoldOf(topicId))}>{t(topic.collapsed ? "file.mindmap.expand" : "file.mindmap.collapse")}</Item>
        )}
        {(topic.refs ?? []).map((r, i) => (
          <div key={i} className="orv-mm__menu-ref">
            <button type="button" className="orv-mm__menu-item" onClick={run(() => host.onOpenRef?.(r))}>
              {refLabel(r)}
            </button>
            <button type="button" className="orv-mm__menu-item" onClick={run(() => set((x) => withoutRef(x, r)))}>
              {t(r.kind === "reminder" ? "file.mindmap.reminders.unlinkOne" : "file.mindmap.removeRef")}
            </button>
          </div>
        ))}
        {onSuggest && <Item onClick={run(() => onSuggest(topicId))}>{t("file.mindmap.suggest.action")}</Item>}
        {onReview && (taskOf(topic.title)?.label ?? topic.title).trim().length >= 2 && (
          <Item onClick={run(() => onReview(topicId))}>{t("file.mindmap.review.action")}</Item>
        )}
        {host.onPickRef && <Item onClick={run(pick)}>{t("file.mindmap.attachDoc")}</Item>}
        {reminders && host.onPickRef && <Item onClick={run(pickReminder)}>{t("file.mindmap.attachReminder")}</Item>}
        {reminders && host.onPickReminderNodes && <Item onClick={run(importReminders)}>{t("file.mindmap.reminders.importNodes")}</Item>}
        {reminders && onCreateReminders && (
          <Item disabled={creatingReminders || unlinked === 0} onClick={run(() => onCreateReminders(topicId))}>
            {unlinked === 0 ? t("file.mindmap.reminders.linked") : t("file.mindmap.reminders.createSubtree", { count: unlinked })}
          </Item>
        )}
        {linkedHere > 0 && (
          <Item title={t("file.mindmap.reminders.unlinkKeepsReminder")} onClick={run(() => set(withoutReminderRefs))}>
            {t("file.mindmap.reminders.unlinkNode", { count: linkedHere })}
          </Item>
        )}
        <div className="orv-mm__menu-group" aria-label={t("file.mindmap.priority")}>
          {[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => (
            <button
              key={n}
              type="button"
              className={`orv-mm__chip${prio === n ? " orv-mm__chip--on" : ""}`}
              onClick={() => m.setPriority(topicId, n)}
            >
              {n}
            </button>
          ))}
          <button type="button" className="orv-mm__chip" title={t("file.mindmap.priorityClear")} onClick={() => m.setPriority(topicId, 0)}>
            ×
          </button>
        </div>
        <div className="orv-mm__menu-group" aria-label={t("file.mindmap.stylePreset")}>
          {STYLE_PRESETS.map((p) => (
            <button
              key={p.id}
              type="button"
              title={p.id}
              className={`orv-mm__chip orv-mm__preset${preset === p.id ? " orv-mm__chip--on" : ""}`}
              style={{ background: p.fill, color: p.text, borderColor: p.border }}
              onClick={keep(() => presetFields(p.id))}
            >
              가
            </button>
          ))}
        </div>
        <div className="orv-mm__menu-group" aria-label={t("file.mindmap.borderStyle")}>
          {BORDER_STYLES.map((b) => (
            <button
              key={b}
              type="button"
              className={`orv-mm__chip${topic.borderStyle === b ? " orv-mm__chip--on" : ""}`}
              onClick={keep((x) => toggledBorder(x, b))}
            >
              {t(`file.mindmap.border.${b}`)}
            </button>
          ))}
        </div>
        <div className="orv-mm__menu-group" aria-label={t("file.mindmap.borderWidth")}>
          {[1, 2, 3, 4].map((w) => (
            <button
              key={w}
              type="button"
              className={`orv-mm__chip${topic.borderWidth === w ? " orv-mm__chip--on" : ""}`}
              onClick={keep((x) => toggledWidth(x, w))}
            >
              {w}px
            </button>
          ))}
        </div>
        <div className="orv-mm__menu-group" aria-label={t("file.mindmap.textStyle")}>
          {TEXT_STYLES.map((s) => (
            <button
              key={s}
              type="button"
              className={`orv-mm__chip${topic.textStyle?.includes(s) ? " orv-mm__chip--on" : ""}`}
              onClick={keep((x) => toggledTextStyle(x, s))}
            >
              {t(`file.mindmap.text.${s}`)}
            </button>
          ))}
        </div>
        <div className="orv-mm__menu-group orv-mm__menu-icons" aria-label={t("file.mindmap.icon")}>
          {TOPIC_ICON_IDS.map((id) => {
            const Icon = topicIcon(id)!;
            return (
              <button
                key={id}
                type="button"
                title={id}
                className={`orv-mm__chip${topic.icon === id ? " orv-mm__chip--on" : ""}`}
                onClick={keep((x) => toggledIcon(x, id))}
              >
                <Icon aria-hidden="true" />
              </button>
            );
          })}
          <button type="button" className="orv-mm__chip" title={t("file.mindmap.iconClear")} onClick={keep((x) => toggledIcon(x, null))}>
            ×
          </button>
        </div>
        <div className="orv-mm__menu-group" aria-label={t("file.mindmap.due")}>
          <input
            type="date"
            aria-label={t("file.mindmap.due")}
            value={topic.dueDate?.slice(0, 10) ?? ""}
            onChange={(e) => set(() => ({ dueDate: e.target.value || undefined }))}
          />
          <button type="button" className="orv-mm__chip" title={t("file.mindmap.dueClear")} onClick={keep(() => ({ dueDate: undefined }))}>
            ×
          </button>
        </div>
        {!isRoot && sheetOps && <Item onClick={run(splitSheet)}>{t("file.mindmap.splitToSheet")}</Item>}
        {!isRoot && sheetOps && host.onSplitToFile && <Item onClick={run(() => void splitFile())}>{t("file.mindmap.splitToFile")}</Item>}
        {!isRoot && (
          <Item
            onClick={run(() => {
              const parent = findParent(m.sheet.root, topicId);
              m.changeRoot((r) => deleteTopic(r, topicId));
              m.select(parent?.id ?? m.sheet.root.id);
            })}
          >
            {t("file.mindmap.delete")}
          </Item>
        )}
      </div>
    </div>
  );
}
