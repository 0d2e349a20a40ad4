// Document configurations, stored-document metadata and phone upload sessions.
import type { Id } from './common';
import type { RecordKind } from './records';

export interface DocumentConfig {
  mainType: RecordKind | string;
  documentType: string;
  isRequired?: boolean | null;
  namingFormat?: string | null;
  // Payment types joined by commas; empty or null means every payment type.
  requiredFor?: string | null;
}

export interface DocumentConfigRequest {
  namingFormat?: string | null;
  isRequired?: boolean | null;
  requiredFor?: string | null;
}

export interface DocumentMeta {
  path: string;
  originalName?: string | null;
  mimeType?: string | null;
}

export interface RecentDocument {
  id: Id;
  filePath: string;
  docType?: string | null;
  originalName?: string | null;
  mimeType?: string | null;
  fileSize?: number | null;
  entityId?: Id | null;
}

export interface MobileUploadSession {
  id: string;
  status?: string | null;
}

export interface MobileUploadFile {
  id: Id;
  filePath: string;
}
