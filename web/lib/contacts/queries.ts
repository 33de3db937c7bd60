// The contacts' queries: the list (fresh for 60 s, seeded from and kept in local storage), a
// contact's detail (300 s) and the update and delete, which refresh every contact query.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { contactsClient, type ContactsClient, type EditableContact } from "./client";
import { readContactsCache, writeContactsCache } from "./rules";

export const contactsKeys = {
  all: ["contacts"] as const,
  detail: (id: string) => ["contacts", "detail", id] as const,
};

let client: ContactsClient = contactsClient;

/** Replaces the client the hooks call (tests); answers the function that puts it back. */
export function setContactsClientForTests(fake: ContactsClient): () => void {
  const before = client;
  client = fake;
  return () => {
    client = before;
  };
}

export function currentContactsClient(): ContactsClient {
  return client;
}

export function useContactList(enabled: boolean) {
  const [seed] = useState(() => readContactsCache());
  const query = useQuery({
    queryKey: contactsKeys.all,
    queryFn: () => client.list(),
    enabled,
    staleTime: 60_000,
    retry: false,
    ...(seed ? { initialData: seed.contacts, initialDataUpdatedAt: seed.at } : {}),
  });
  const { data, dataUpdatedAt } = query;
  useEffect(() => {
    if (!data) return;
    if (seed && dataUpdatedAt <= seed.at) return;
    writeContactsCache(data, Date.now());
  }, [data, dataUpdatedAt, seed]);
  return query;
}

export function useContactDetail(id: string | null | undefined) {
  return useQuery({
    queryKey: contactsKeys.detail(id ?? ""),
    queryFn: () => client.get(id as string),
    enabled: !!id,
    staleTime: 300_000,
    retry: false,
  });
}

export function useUpdateContact() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ id, input }: { id: string; input: EditableContact }) => client.update(id, input),
    retry: false,
    onSuccess: () => queryClient.invalidateQueries({ queryKey: contactsKeys.all }),
  });
}

export function useDeleteContact() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => client.remove(id),
    retry: false,
    onSuccess: () => queryClient.invalidateQueries({ queryKey: contactsKeys.all }),
  });
}
