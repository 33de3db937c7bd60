"use client";
// The mail panel in the window: what it shows is queried only while it is open on the desktop;
// only enabled accounts with an address are offered, and a chosen account that is gone gives way
// to the first one offered.
import { useEffect, useMemo } from "react";

import { errorText } from "@/lib/client";
import {
  chooseMailAccount,
  closeMailPanel,
  effectiveAccountId,
  mailClient,
  selectMailMessage,
  useCreateMailDraft,
  useMailAccounts,
  useMailInbox,
  useMailMessage,
  useMailPanel,
  usableAccounts,
} from "@/lib/mail";
import { openSettings } from "@/lib/settings";
import type { BodyPanelProps } from "@/lib/workspace";

import { MailPanel } from "./MailPanel";

const textOf = (error: unknown): string | null => (error == null ? null : errorText(error));

function OpenMail({ isDesktop }: { isDesktop: boolean }) {
  const { accountId: chosen, messageId } = useMailPanel();
  const accountsQuery = useMailAccounts(isDesktop);
  const accounts = useMemo(() => usableAccounts(accountsQuery.data ?? []), [accountsQuery.data]);
  const accountId = effectiveAccountId(chosen, accounts);
  useEffect(() => {
    if (accounts.length > 0 && accountId !== chosen) chooseMailAccount(accountId);
  }, [accounts, accountId, chosen]);
  const inbox = useMailInbox(accountId, isDesktop);
  const detail = useMailMessage(accountId, messageId, isDesktop);
  const draft = useCreateMailDraft();

  return (
    <div className="orv-mail__dock">
      <MailPanel
        accounts={accounts}
        accountId={accountId}
        messages={inbox.data ?? []}
        selectedMessage={detail.data ?? null}
        selectedMessageId={messageId}
        isDesktop={isDesktop}
        accountsLoading={accountsQuery.isLoading}
        messagesLoading={inbox.isLoading || inbox.isFetching}
        detailLoading={detail.isLoading}
        accountsError={textOf(accountsQuery.error)}
        messagesError={textOf(inbox.error)}
        detailError={textOf(detail.error)}
        drafting={draft.isPending}
        draftError={textOf(draft.error)}
        onClose={closeMailPanel}
        onSelectAccount={chooseMailAccount}
        onSelectMessage={selectMailMessage}
        onRefresh={() => {
          void accountsQuery.refetch();
          if (accountId) void inbox.refetch();
        }}
        onCreateDraft={(input) => draft.mutateAsync(input)}
        onOpenAutomationSettings={() => void mailClient.openAutomationSettings().catch(() => {})}
        onOpenAccountSettings={() => openSettings("mail")}
      />
    </div>
  );
}

export function MailHost({ isDesktop }: BodyPanelProps) {
  const { open } = useMailPanel();
  return open ? <OpenMail isDesktop={isDesktop} /> : null;
}
