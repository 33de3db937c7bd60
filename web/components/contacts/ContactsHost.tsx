// The contacts panel in the window's body: open from the rail's button or a contact link; asks
// for access on opening and reads the permission again on focus and visibility while open.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect } from "react";

import {
  closeContacts,
  contactsKeys,
  selectContact,
  useContactDetail,
  useContactList,
  useContactsPanel,
  useDeleteContact,
  useUpdateContact,
} from "@/lib/contacts";
import { errorText } from "@/lib/client";
import { usePermission } from "@/lib/permissions";
import type { BodyPanelProps } from "@/lib/workspace";

import { ContactsPanel } from "./ContactsPanel";

export function ContactsHost({ isDesktop }: BodyPanelProps) {
  const { open, selected } = useContactsPanel();
  const queryClient = useQueryClient();
  const permission = usePermission("contacts");
  const list = useContactList(isDesktop && open);
  const detail = useContactDetail(open ? selected : null);
  const update = useUpdateContact();
  const remove = useDeleteContact();
  const { request, refresh } = permission;

  const invalidateWhenAuthorized = useCallback(
    (status: string) => {
      if (status === "authorized") void queryClient.invalidateQueries({ queryKey: contactsKeys.all });
    },
    [queryClient],
  );

  useEffect(() => {
    if (!open) return;
    void request().then(invalidateWhenAuthorized);
    const again = () => {
      if (document.visibilityState === "visible") void refresh().then(invalidateWhenAuthorized);
    };
    window.addEventListener("focus", again);
    document.addEventListener("visibilitychange", again);
    return () => {
      window.removeEventListener("focus", again);
      document.removeEventListener("visibilitychange", again);
    };
  }, [open, request, refresh, invalidateWhenAuthorized]);

  if (!open) return null;
  const mutationError = update.error ? errorText(update.error) : remove.error ? errorText(remove.error) : null;
  return (
    <ContactsPanel
      contacts={list.data}
      loading={isDesktop && list.isPending && list.fetchStatus !== "idle"}
      error={list.error ? errorText(list.error) : null}
      isDesktop={isDesktop}
      onClose={closeContacts}
      onSelect={(id) => {
        update.reset();
        remove.reset();
        selectContact(id);
      }}
      selectedId={selected}
      detail={detail.data}
      detailThumbUrl={detail.data?.thumbDataUrl}
      onSaveContact={(id, input) => update.mutateAsync({ id, input })}
      onDeleteContact={(id) => remove.mutateAsync(id)}
      saving={update.isPending}
      deleting={remove.isPending}
      mutationError={mutationError}
      permissionStatus={permission.status}
      onRequestPermission={() => void request().then(invalidateWhenAuthorized)}
      onOpenPermissionSettings={() => void permission.openSettings()}
    />
  );
}
