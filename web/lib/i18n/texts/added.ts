import { AGENT_HUB } from "./agentHub";
import { AI_CALLS } from "./aiCalls";
import { AI_TASKS } from "./aiTasks";
import { EXPLORER } from "./explorer";
import { GRAPH_VIEW } from "./graphView";
import { INBOX_PANEL } from "./inboxPanel";
import { GOALS } from "./goals";
import { REVIEW } from "./review";
import { HUB_SCREENS } from "./hubScreens";
import { DIGEST } from "./digest";
import type { Texts } from "./types";

// Texts of messages that the application's own changes add beside the dictionary's fixed key set:
// each key with its English, Korean and Japanese text. A key here never repeats a dictionary key.
export const ADDED: Texts = {
  ...AGENT_HUB,
  ...AI_CALLS,
  ...AI_TASKS,
  ...EXPLORER,
  ...GRAPH_VIEW,
  ...INBOX_PANEL,
  ...GOALS,
  ...REVIEW,
  ...HUB_SCREENS,
  ...DIGEST,
  "settings.tab.mail": ["Mail accounts", "메일 계정", "メールアカウント"],
  "mail.accounts.settings": ["Set up mail accounts", "메일 계정 설정", "メールアカウントを設定"],
  "mail.settings.title": ["Mail accounts", "메일 계정", "メールアカウント"],
  "mail.settings.hint": [
    "Each account is a Maildir folder that your mail program keeps in sync (mbsync, offlineimap, getmail, notmuch, Evolution). ORVANE reads it and never sends mail.",
    "각 계정은 메일 프로그램이 동기화하는 Maildir 폴더입니다(mbsync, offlineimap, getmail, notmuch, Evolution). ORVANE은 이 폴더를 읽기만 하며 메일을 보내지 않습니다.",
    "各アカウントはメールプログラムが同期する Maildir フォルダです(mbsync、offlineimap、getmail、notmuch、Evolution)。ORVANE は読み取るだけで、メールを送信しません。",
  ],
  "mail.settings.none": ["No mail accounts yet.", "아직 메일 계정이 없습니다.", "メールアカウントはまだありません。"],
  "mail.settings.name": ["Name", "이름", "名前"],
  "mail.settings.fullName": ["Full name", "전체 이름", "氏名"],
  "mail.settings.addresses": ["Email addresses", "이메일 주소", "メールアドレス"],
  "mail.settings.maildir": ["Maildir folder", "Maildir 폴더", "Maildir フォルダ"],
  "mail.settings.choose": ["Choose…", "선택…", "選択…"],
  "mail.settings.enabled": ["Enabled", "사용", "有効"],
  "mail.settings.offered": ["Mail identities of this desktop:", "이 데스크톱의 메일 ID:", "このデスクトップのメール ID:"],
  "mail.settings.addOffer": ["Add {name} ({address})", "{name}({address}) 추가", "{name}({address})を追加"],
  "mail.settings.add": ["Add account", "계정 추가", "アカウントを追加"],
  "mail.settings.saved": ["Saved", "저장됨", "保存しました"],
  "git.submodule": ["Submodule", "서브모듈", "サブモジュール"],
  "git.submodule.title": [
    "Submodule {path}: discarding puts it back at the commit recorded here",
    "서브모듈 {path}: 변경을 취소하면 여기에 기록된 커밋으로 되돌립니다",
    "サブモジュール {path}: 変更を破棄すると、ここに記録されたコミットに戻します",
  ],
  "git.folder.show": ["Show the files in {path}", "{path}의 파일 보기", "{path} のファイルを表示"],
  "git.folder.hide": ["Hide the files in {path}", "{path}의 파일 숨기기", "{path} のファイルを隠す"],
  "git.conflict.UU": ["Changed on both sides", "양쪽에서 변경됨", "両側で変更"],
  "git.conflict.AA": ["Added on both sides", "양쪽에서 추가됨", "両側で追加"],
  "git.conflict.DU": ["Deleted here, changed on the other side", "여기서 삭제, 다른 쪽에서 변경됨", "こちらで削除、相手側で変更"],
  "git.conflict.UD": ["Changed here, deleted on the other side", "여기서 변경, 다른 쪽에서 삭제됨", "こちらで変更、相手側で削除"],
  "git.conflict.AU": ["Added here, changed on the other side", "여기서 추가, 다른 쪽에서 변경됨", "こちらで追加、相手側で変更"],
  "git.conflict.UA": ["Changed here, added on the other side", "여기서 변경, 다른 쪽에서 추가됨", "こちらで変更、相手側で追加"],
  "git.conflict.DD": ["Deleted on both sides", "양쪽에서 삭제됨", "両側で削除"],
  "git.diff.large": [
    "This diff is {size} MB: drawing it may take a while.",
    "이 diff는 {size} MB입니다: 그리는 데 시간이 걸릴 수 있습니다.",
    "この差分は {size} MB です: 表示に時間がかかることがあります。",
  ],
  "git.diff.showAnyway": ["Show anyway", "그래도 보기", "それでも表示"],
  "editor.open.failed": ["This note couldn't be opened in the editor.", "이 노트를 편집기에서 열 수 없습니다.", "このノートをエディターで開けませんでした。"],
  "editor.open.showText": ["Show as text", "텍스트로 보기", "テキストとして表示"],
  "editor.open.retry": ["Open in the editor again", "편집기에서 다시 열기", "エディターでもう一度開く"],
  "editor.raw.label": ["Markdown source", "Markdown 원문", "Markdown ソース"],
  "editor.raw.edit": ["Edit source", "원문 편집", "ソースを編集"],
  "editor.raw.done": ["Done", "완료", "完了"],
  "editor.changedOnDisk": ["This note changed on disk.", "이 노트가 디스크에서 변경되었습니다.", "このノートはディスク上で変更されました。"],
  "editor.changedOnDisk.reload": ["Reload", "다시 불러오기", "再読み込み"],
  "editor.saveFailed": [
    "Couldn't save this note: {error}. Your changes are kept, and saving is tried again.",
    "이 노트를 저장하지 못했습니다: {error}. 변경 사항은 보관되며 저장을 다시 시도합니다.",
    "このノートを保存できませんでした: {error}。変更は保持され、保存を再試行します。",
  ],
  "editor.restored": ["Unsaved changes to '{name}' were restored.", "'{name}'의 저장되지 않은 변경 사항을 복원했습니다.", "「{name}」の未保存の変更を復元しました。"],
  "tabbar.unsaved": ["Unsaved changes", "저장되지 않은 변경 사항", "未保存の変更"],
  "tabbar.closeUnsaved": [
    "'{name}' has changes that are not saved yet. Close it anyway? They are kept and come back when you open the note again.",
    "'{name}'에 아직 저장되지 않은 변경 사항이 있습니다. 그래도 닫을까요? 변경 사항은 보관되며 노트를 다시 열면 복원됩니다.",
    "「{name}」にまだ保存されていない変更があります。閉じてもよいですか？変更は保持され、ノートをもう一度開くと復元されます。",
  ],
  "tabbar.closeUnsavedMany": [
    "{count} notes have changes that are not saved yet. Close them anyway? They are kept and come back when you open the notes again.",
    "노트 {count}개에 아직 저장되지 않은 변경 사항이 있습니다. 그래도 닫을까요? 변경 사항은 보관되며 노트를 다시 열면 복원됩니다.",
    "{count} 件のノートにまだ保存されていない変更があります。閉じてもよいですか？変更は保持され、ノートをもう一度開くと復元されます。",
  ],
  "editor.props.invalidKey": [
    "A property name can't contain a colon (:) or start with a dash and a space (- ).",
    "속성 이름에는 콜론(:)을 넣을 수 없고, 대시와 공백(- )으로 시작할 수 없습니다.",
    "プロパティ名にはコロン（:）を含めることも、ダッシュと空白（- ）で始めることもできません。",
  ],
  "settings.keyring.unavailable": [
    "No keyring is available (Secret Service), so what you enter here is kept for this session only.",
    "키링(Secret Service)을 사용할 수 없어 여기에 입력한 내용은 이번 세션에만 보관됩니다.",
    "キーリング（Secret Service）を利用できないため、ここに入力した内容はこのセッションの間だけ保持されます。",
  ],
  "settings.keyring.failed": [
    "The keyring did not keep it, so what you enter here is kept for this session only.",
    "키링에 저장하지 못해 여기에 입력한 내용은 이번 세션에만 보관됩니다.",
    "キーリングに保存できなかったため、ここに入力した内容はこのセッションの間だけ保持されます。",
  ],
  "workspace.watch.partial": [
    "This folder has more subfolders than the system lets ORVANE watch. Changes made outside ORVANE in some of them show up within 30 seconds.",
    "이 폴더에는 시스템이 ORVANE에 감시를 허용하는 것보다 많은 하위 폴더가 있습니다. 일부 폴더에서 ORVANE 밖에서 한 변경은 30초 안에 반영됩니다.",
    "このフォルダーには、システムが ORVANE に監視を許可する数より多くのサブフォルダーがあります。一部のフォルダーで ORVANE の外で行った変更は 30 秒以内に反映されます。",
  ],
  "workspace.orvaneSync.failed": ["Not saved to the workspace folder", "워크스페이스 폴더에 저장되지 않음", "ワークスペースフォルダーに保存されていません"],
  "workspace.orvaneSync.failed.title": [
    "Could not write {files}. Your changes stay on this device, and saving is retried.",
    "{files} 파일을 쓰지 못했습니다. 변경 내용은 이 기기에 남아 있으며 저장을 다시 시도합니다.",
    "{files} を書き込めませんでした。変更はこのデバイスに残り、保存を再試行します。",
  ],
  "references.dangling.chip.one": ["{count} broken link", "끊어진 링크 {count}개", "切れたリンク {count} 件"],
  "references.dangling.chip.other": ["{count} broken links", "끊어진 링크 {count}개", "切れたリンク {count} 件"],
  "references.dangling.title": ["Broken links", "끊어진 링크", "切れたリンク"],
  "graph.runs.title": ["Ontology analysis", "온톨로지 분석", "オントロジー分析"],
  "graph.schema.analyze": ["Analyze schema", "스키마 분석", "スキーマを分析"],
  "graph.schema.pause": ["Pause", "일시정지", "一時停止"],
  "graph.schema.stop": ["Stop", "중단", "中止"],
  "graph.schema.rebuild": ["Rebuild schema", "스키마 재구축", "スキーマを再構築"],
  "graph.schema.counts": [
    "Types {objectTypes} · Properties {properties} · Links {links} · Actions {actions}",
    "타입 {objectTypes} · 속성 {properties} · 링크 {links} · 액션 {actions}",
    "タイプ {objectTypes} · プロパティ {properties} · リンク {links} · アクション {actions}",
  ],
};
