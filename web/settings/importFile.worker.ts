import { answerReadImport, type ReadImportRequest } from './importFileReader';

self.onmessage = (event: MessageEvent<ReadImportRequest>) => {
  void answerReadImport(event.data, (reply) => self.postMessage(reply));
};
