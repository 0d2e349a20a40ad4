// ServerApi: the pages' one way to the server and to the native side. Every call is typed,
// timed and logged in the layer below (lib/api); answers are checked at the edge.
export { CLIENT_ID, generateMobileUploadUrl, getMobileServerUrl } from './ws-client';
export type { JsonText, MaybeJsonText } from './ws-client';
export { formatError } from './api/errors';

export * from './api/native';
export * from './api/files';
export * from './api/users';
export * from './api/records';
export * from './api/documents';
export * from './api/reconciliation';
export * from './api/tally';
export * from './api/audit';
export { landedOver, type ReplacedChange } from './api/landed-over';
export * from './api/settings';
export * from './api/admin';
export * from './api/updater';
// The write path, as the pages follow a write that went unanswered.
export {
  againNote,
  notAgainNote,
  isWriteBusy,
  isWriteRefused,
  isWriteUnknown,
  MAY_DOUBLE,
  NOT_ANSWERED_NOTE,
  NOT_ANSWERED_YET,
  settleByRead,
  sentByThisPage,
  wentUnanswered,
  onLateLanding,
  onWriteSettled,
  settleWrite,
  sendsOver,
  waitsBehind,
  watchWrites,
  writeKey,
  whenReadSettles,
  WriteBusyError,
  WriteRefusedError,
  WriteUnknownError,
  writeState,
  type LateLanding,
  type SettledWrite,
  type WriteOptions,
  type WriteSettlement,
} from './api/write';
export {
  isUndoElsewhere,
  isUndoNotSent,
  UndoElsewhereError,
  UndoNotSentError,
  UNDO_COMMANDS,
  type ChangedSince,
  type NamedChange,
} from './api/undo-precondition';
export { changedBy, isOtherWindow, onOtherWindowNote, onWindowLanding, otherWindowSent, sentByOtherWindow, type WindowLanding } from './api/write';
export { afterWrite } from './api/held-saves';
export { offline, whenConnected } from './api/when-connected';

export type * from './api/types/common';
export type * from './api/types/native';
export type * from './api/types/users';
export type * from './api/types/records';
export type * from './api/types/documents';
export type * from './api/types/statements';
export type * from './api/types/tally';
export type * from './api/types/audit';
export type * from './api/types/settings';
export type * from './api/types/admin';
export type { Commands, CommandName } from './api/commands';
