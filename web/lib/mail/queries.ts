// The cached mail reads and the draft mutation (no retries; the window's query client).
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import { mailClient } from "./client";
import type { MailDraftInput } from "./model";

export const mailKeys = {
  all: ["apple-mail"] as const,
  accounts: () => ["apple-mail", "accounts"] as const,
  inbox: (accountId: string) => ["apple-mail", "inbox", accountId] as const,
  message: (accountId: string, messageId: string) => ["apple-mail", "message", accountId, messageId] as const,
};

const MINUTE = 60_000;

export function useMailAccounts(enabled: boolean) {
  return useQuery({ queryKey: mailKeys.accounts(), queryFn: () => mailClient.accounts(), enabled, staleTime: 5 * MINUTE, retry: false });
}

export function useMailInbox(accountId: string | null, enabled: boolean) {
  return useQuery({
    queryKey: mailKeys.inbox(accountId ?? ""),
    queryFn: () => mailClient.inbox(accountId!, 100),
    enabled: enabled && !!accountId,
    staleTime: MINUTE,
    retry: false,
  });
}

export function useMailMessage(accountId: string | null, messageId: string | null, enabled: boolean) {
  return useQuery({
    queryKey: mailKeys.message(accountId ?? "", messageId ?? ""),
    queryFn: () => mailClient.message(accountId!, messageId!),
    enabled: enabled && !!accountId && !!messageId,
    staleTime: 5 * MINUTE,
    retry: false,
  });
}

export function useCreateMailDraft() {
  const queries = useQueryClient();
  return useMutation({
    mutationFn: (input: MailDraftInput) => mailClient.createDraft(input),
    retry: false,
    onSuccess: () => queries.invalidateQueries({ queryKey: mailKeys.all }),
  });
}
