// Documents attached to records, their configurations and phone upload sessions.
import { send } from './send';
import type { Id } from './types/common';
import type { DocumentConfig, DocumentConfigRequest, DocumentMeta, MobileUploadFile, MobileUploadSession, RecentDocument } from './types/documents';

export const attachDocumentToRecord = (entityType: string, id: Id, filePath: string, documentType?: string, batchId?: string): Promise<unknown> =>
  send('attach_document_to_record', { entityType, id, filePath, documentType, batchId });
export const deleteAttachment = (entityType: string, id: Id, filePath: string, batchId?: string): Promise<unknown> =>
  send('delete_attachment', { entityType, id, filePath, batchId });
export const replaceDocument = (
  entityType: string,
  id: Id,
  oldFilePath: string,
  newFilePath: string,
  documentType?: string,
  batchId?: string,
): Promise<unknown> => send('replace_document', { entityType, id, oldFilePath, newFilePath, documentType, batchId });
export const getSuggestedDocuments = (partyKey: string, docType?: string, limit: number | null = 5): Promise<unknown> =>
  send('get_suggested_documents', { partyKey, docType, limit });
export const getRecentDocuments = (entityType?: string, limit: number | null = 50): Promise<RecentDocument[]> =>
  send('get_recent_documents', { entityType, limit });
export const getRecordDocuments = (entityType: string, entityId: Id): Promise<unknown> => send('get_record_documents', { entityType, entityId });
export const getDocumentsByPaths = (paths: string[]): Promise<DocumentMeta[]> => send('get_documents_by_paths', { paths });
export const getDocumentConfigs = (mainType: string): Promise<DocumentConfig[]> => send('get_document_configs', { mainType });
export const saveDocumentConfig = (mainType: string, documentType: string, request: DocumentConfigRequest): Promise<unknown> =>
  send('save_document_config', { mainType, documentType, request });
// "upload_file" is sent by uploadFile (files.ts) as the fall-back of the HTTP upload.

export const createMobileUploadSession = (mainType: string, subType?: string, recordId?: Id): Promise<MobileUploadSession> =>
  send('create_mobile_upload_session', { mainType, subType, recordId });
export const getMobileUploadSession = (sessionId: string): Promise<unknown> => send('get_mobile_upload_session', { sessionId });
export const getMobileUploadFiles = (sessionId: string): Promise<MobileUploadFile[]> => send('get_mobile_upload_files', { sessionId });
/** Deletes a phone page; the session is named too, as the server deletes it only within that session. */
export const deleteMobileUploadFile = (fileId: Id, sessionId: string): Promise<unknown> => send('delete_mobile_upload_file', { fileId, sessionId });
export const cancelMobileUploadSession = (sessionId: string): Promise<unknown> => send('cancel_mobile_upload_session', { sessionId });
// An empty list of names is left out.
export const completeMobileUpload = (sessionId: string, fileNames?: string[]): Promise<unknown> =>
  send('complete_mobile_upload', Array.isArray(fileNames) && fileNames.length > 0 ? { sessionId, fileNames } : { sessionId });
